#!/usr/bin/env bash
# Installs what is missing, builds the program and decodes the memory image the project ships
# (samples/sample.img); arguments go to "decode", e.g. --json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/src/cli/verdimet-cli --log build/logfile.log decode --image samples/sample.img "$@"
