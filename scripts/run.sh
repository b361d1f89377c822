#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and the simulator its --demo starts, and
# starts the program (its log is ~/.local/state/verdimet/logfile.log). Arguments go to the
# program. On a machine without a display: xvfb-run -a bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what runs: the tests are built by scripts/test.sh.
cmake --build build -j "$(nproc)" --target verdimet verdimet-sim
cd build
exec src/verdimet "$@"
