#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (optimised as the program is built), writes a memory
# image of a little over 4 MiB with the simulator, and runs every benchmark on it.
#   scripts/bench.sh [benchmark options...]     e.g. --benchmark_filter=OpenImage
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERDIMET_BENCH=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target verdimet_bench verdimet_gui_bench verdimet-sim

image=$dir/bench-image.bin
"$dir/src/sim/verdimet-sim" --generate 12500 --seed 1 --write-image "$image"
echo "image: $image, $(stat -c %s "$image") bytes (verdimet-sim --generate 12500 --seed 1)"
echo "machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p')"
# The logbook of a million measurements is generated once and kept here for later runs.
VERDIMET_BENCH_IMAGE="$image" VERDIMET_BENCH_LOGBOOK="$dir/bench-logbook.sqlite" \
  "$dir/bench/verdimet_bench" "$@"
# The desktop program's record view on the same image and the Logbook window on that logbook
# (Qt's offscreen platform).
VERDIMET_BENCH_IMAGE="$image" VERDIMET_BENCH_LOGBOOK="$dir/bench-logbook.sqlite" \
  "$dir/bench/verdimet_gui_bench" "$@"
