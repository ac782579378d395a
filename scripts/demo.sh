#!/usr/bin/env bash
# Builds the library and runs every example in examples/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mapfile -t packages < <(grep -v '^#' "$root/scripts/build-packages.txt")
"$root/scripts/deps.sh" "${packages[@]}"

build="$root/build/demo"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF -DQV_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$build" -j"${QV_JOBS:-$(nproc)}"

status=0
while IFS=$'\t' read -r name environment command; do
  [ -n "$name" ] || continue
  echo
  echo "=== $name ==="
  # shellcheck disable=SC2086
  (cd "$root" && env $environment $command) || { echo "example $name failed"; status=1; }
done < "$build/examples.txt"
exit $status
