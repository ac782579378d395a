#!/usr/bin/env bash
# Builds and runs every test through ctest: a release build with debug info (warnings are
# errors), then the same suites under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mapfile -t packages < <(grep -hv '^#' "$root/scripts/build-packages.txt" "$root/scripts/test-packages.txt")
"$root/scripts/deps.sh" "${packages[@]}"

jobs=${QV_JOBS:-$(nproc)}
run_suite() {
  local name=$1
  shift
  local build="$root/build/$name"
  echo "=== $name build ==="
  cmake -S "$root" -B "$build" -G Ninja -DQV_WERROR=ON "$@"
  cmake --build "$build" -j"$jobs"
  echo "=== $name tests ==="
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

run_suite release
run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=address,undefined \
  -DQV_BUILD_BENCH=OFF -DQV_BUILD_PYTHON=OFF -DQV_BUILD_EXAMPLES=OFF
echo "all tests passed"
