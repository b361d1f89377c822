#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite:
#   1. the normal build with all tests,
#   2. pictures of the desktop program's windows under Xvfb, kept in build/screenshots/,
#   3. the core tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
#   4. the thread tests under ThreadSanitizer,
#   5. the Debian package built from the normal build, unpacked and run, and checked by lintian,
#   6. every fuzz target for a few seconds (clang, AddressSanitizer, UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
build_and_test() {  # build_dir ctest_args... -- cmake_args... [-- build targets...]
  local dir=$1; shift
  local ctest_args=() cmake_args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake -S . -B "$dir" -G Ninja "${cmake_args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${ctest_args[@]}")
}

echo "== build and tests"
build_and_test build -- -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== screenshots of the desktop program under Xvfb"
shots=$(pwd)/build/screenshots
rm -rf "$shots"
(cd build/tests/app/gui_screenshots-work &&
  VERDIMET_SCREENSHOT_DIR="$shots" QT_QPA_PLATFORM=xcb xvfb-run -a ../gui_screenshots)
echo "screenshots for people to look at, in build/screenshots/: $(cd "$shots" && ls | tr '\n' ' ')"

echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build_and_test build-asan -L core -- -DCMAKE_BUILD_TYPE=Debug -DVERDIMET_SANITIZE=address,undefined \
  -DVERDIMET_CORE_ONLY=ON

echo "== thread tests under ThreadSanitizer"
build_and_test build-tsan -L threads -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERDIMET_SANITIZE=thread \
  -DVERDIMET_CORE_ONLY=ON -- test_threads

echo "== Debian package"
bash scripts/check-package.sh build

echo "== fuzz targets, 10 s each"
bash scripts/fuzz.sh 10

