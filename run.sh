#!/usr/bin/env bash
# Installs dependencies, builds the developer preset and runs the main job: until the desktop
# application exists, the shown scene rendered headless at 1920 x 1080 into PNG frames (30 per
# second of scene time). Extra arguments go to the job (--out DIR, --seconds S, --pair N, ...).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "${JOBS:-$(nproc)}" --target veltora_frames bundle
exec ./build/dev/tools/veltora_frames --out frames "$@"
