#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the desktop program (its log,
# logfile.log, is written in build/). Arguments go to the program. On a machine without a
# display: xvfb-run -a bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
cd build
exec src/verdimet "$@"
