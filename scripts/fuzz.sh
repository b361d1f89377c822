#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer
# in build-fuzz/, writes their seed corpora, and runs each target for SECONDS (default 5).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: image protocol xml numerix numcmd
#                                             datafile gps gpx nmea ntable identity controls
#                                             protocols
#                                             (default: all)
# The corpus each run grows is kept in build-fuzz/corpus/<target>/ for the next run; an input
# that crashes, leaks, hangs or allocates without bound is written to
# build-fuzz/findings/<target>/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(image protocol xml numerix numcmd datafile gps gpx nmea ntable identity controls protocols)

bash scripts/install-deps.sh
root=$(pwd)/build-fuzz
cmake -S . -B "$root" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVERDIMET_TESTS=OFF -DVERDIMET_FUZZ=ON -DVERDIMET_SANITIZE=fuzzer-no-link,address,undefined \
  >/dev/null
cmake --build "$root" -j "$(nproc)" --target fuzz_seeds "${targets[@]/#/fuzz_}"

rm -rf "$root/seeds"
"$root/fuzz/fuzz_seeds" "$root/seeds"
# What the targets write as the program would (protocols/unknown.pbin) stays in one folder.
mkdir -p "$root/fuzz-work"

failed=()
for target in "${targets[@]}"; do
  case $target in
    image | datafile) max_len=16384 ;;
    ntable | controls | protocols) max_len=2048 ;;  # what a pseudo-terminal takes in one go
    *) max_len=4096 ;;
  esac
  mkdir -p "$root/corpus/$target" "$root/findings/$target" "$root/seeds/$target"
  output="$root/findings/$target/last-run.txt"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="$(pwd)/fuzz/$target.dict")
  if (cd "$root/fuzz-work" && "$root/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len="$max_len" -artifact_prefix="$root/findings/$target/" \
        "$root/corpus/$target" "$root/seeds/$target" >"$output" 2>&1); then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$output" || echo done), no finding"
  else
    echo "fuzz_$target: FINDING (reproducer and output in build-fuzz/findings/$target/)"
    tail -n 40 "$output"
    failed+=("$target")
  fi
done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "fuzz findings in: ${failed[*]}"; exit 1; }
