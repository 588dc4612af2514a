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
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
