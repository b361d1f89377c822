#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite:
#   1. the normal build with all tests,
#   2. the core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
build_and_test() {  # build_dir ctest_args... -- cmake_args...
  local dir=$1; shift
  local ctest_args=() cmake_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  cmake_args=("$@")
  cmake -S . -B "$dir" -G Ninja "${cmake_args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${ctest_args[@]}")
}

echo "== build and tests"
build_and_test build -- -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build_and_test build-asan -L core -- -DCMAKE_BUILD_TYPE=Debug -DVERDIMET_SANITIZE=address,undefined \
  -DVERDIMET_CORE_ONLY=ON
