#!/usr/bin/env bash
# Installs dependencies and checks the setup script's lists and the release preset
# (tests/scripts/run_build.sh); then configures, builds and runs the whole test suite twice: in
# the CI preset (warnings are errors) and in the sanitizer preset (AddressSanitizer + UBSan). Then
# builds the fuzz targets with clang and runs each briefly (preset fuzz).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh test

jobs=$(nproc)
status=0
# The setup script's lists and the release preset they serve: a step of its own, outside ctest,
# since it configures a build, which takes what a busy machine gives it and no test's bound fits.
echo "=== the setup script and the release preset"
tests/scripts/run_build.sh "$PWD" cmake || status=1
for preset in ci asan fuzz; do
  echo "=== preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # As many tests at once as there are cores, and beside them up to two that mostly wait (they
  # take no core: veltora_takes_a_core in cmake/Veltora.cmake).
  cores=$PWD/build/$preset/cores.json
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "all", "slots": %d}]}]}\n' "$jobs" >"$cores"
  ctest --preset "$preset" -j "$((jobs + 2))" --resource-spec-file "$cores" || status=1
done
exit $status
