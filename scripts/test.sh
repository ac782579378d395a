#!/usr/bin/env bash
# Builds and runs every test through ctest: a release build with debug info (warnings are
# errors), then the same suites under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the hardening checks: the constant-time check under valgrind with gcc and clang at -O2
# and -O3 (and once with a planted secret-dependent branch, which it must report), the
# libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded
# suites under ThreadSanitizer. The release build runs the wipe checks (tests/wipe), and so
# do two Release (-O3) builds, with gcc and clang.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mapfile -t packages < <(grep -hv '^#' "$root/scripts/build-packages.txt" "$root/scripts/test-packages.txt")
"$root/scripts/deps.sh" "${packages[@]}"

jobs=${QV_JOBS:-$(nproc)}

# Every check that skipped in a build, with its reason. With QV_REQUIRE_ORACLES a missing
# vector file or reference implementation fails instead of skipping, so what may still skip
# is a check of kernels this CPU lacks (AVX2, AVX-512), and the Python suite's comparison with
# pyca/cryptography's ML-KEM under an interpreter that lacks it (no Debian package has it; the
# configure step requires one interpreter that does); anything else skipping fails the run.
report_skips() {
  local log="$1/Testing/Temporary/LastTest.log" reasons
  [ -f "$log" ] || return 0
  reasons=$( (grep -A1 ': Skipped$' "$log" | grep -v -e ': Skipped$' -e '^--$'
    grep -o "skipped '.*'" "$log") | sort | uniq -c || true)
  [ -n "$reasons" ] || return 0
  echo "skipped (count, reason):"
  echo "$reasons"
  if grep -v -e 'CPU' -e 'pyca cryptography with ML-KEM' <<<"$reasons"; then
    echo "the checks above skipped for a reason other than the CPU" >&2
    return 1
  fi
}

run_suite() {
  local name=$1
  shift
  local build="$root/build/$name"
  local started=$SECONDS
  echo "=== $name build ==="
  cmake -S "$root" -B "$build" -G Ninja -DQV_WERROR=ON -DQV_REQUIRE_ORACLES=ON "$@"
  cmake --build "$build" -j"$jobs"
  local built=$SECONDS
  echo "=== $name tests ==="
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
  report_skips "$build"
  echo "=== $name: build $((built - started)) s, tests $((SECONDS - built)) s ==="
}

# run_check NAME "TARGETS" "CTEST OPTIONS" CMAKE OPTIONS...: a build of only what one
# check needs, and only that check's tests.
run_check() {
  local name=$1 targets=$2 selection=$3
  shift 3
  local build="$root/build/$name"
  local started=$SECONDS
  echo "=== $name build ==="
  cmake -S "$root" -B "$build" -G Ninja -DQV_WERROR=ON -DQV_REQUIRE_ORACLES=ON -DQV_BUILD_PYTHON=OFF \
    -DQV_BUILD_BENCH=OFF -DQV_BUILD_EXAMPLES=OFF "$@"
  # shellcheck disable=SC2086
  cmake --build "$build" -j"$jobs" --target $targets
  local built=$SECONDS
  echo "=== $name tests ==="
  # shellcheck disable=SC2086
  ctest --test-dir "$build" --output-on-failure -j"$jobs" $selection
  report_skips "$build"
  echo "=== $name: build $((built - started)) s, tests $((SECONDS - built)) s ==="
}

declare -A compiler_options=(
  [gcc]="-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++"
  [clang]="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")

run_suite release
run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=address,undefined \
  -DQV_BUILD_BENCH=OFF -DQV_BUILD_PYTHON=OFF -DQV_BUILD_EXAMPLES=OFF

# The wipe checks again in Release (-O3), the build `pip install .` makes, with both compilers.
wipe_targets="wipe_test wipe_planted_test ratchet_release_test wipe_planted_ratchet_release_test"
for compiler in gcc clang; do
  # shellcheck disable=SC2086
  run_check "wipe-$compiler-O3" "$wipe_targets" "-L wipe" ${compiler_options[$compiler]} -DCMAKE_BUILD_TYPE=Release
done

ct_targets="ct_check ct_planted_division ct_planted_division_routine"
for compiler in gcc clang; do
  for level in -O2 -O3; do
    # shellcheck disable=SC2086
    run_check "ct-$compiler$level" "$ct_targets" "-L ct" ${compiler_options[$compiler]} -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQV_CT_CHECK=ON "-DCMAKE_C_COMPILER_LAUNCHER=$root/tests/ct/last-opt-level;$level" \
      "-DCMAKE_CXX_COMPILER_LAUNCHER=$root/tests/ct/last-opt-level;$level"
  done
done
# Here the decapsulation checks pass only if memcheck reports the planted branch.
run_check ct-planted "$ct_targets" "-L memcheck" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_CT_CHECK=ON \
  -DQV_CT_PLANT_BRANCH=ON

# Each fuzz target replays its committed inputs, then fuzzes for QV_FUZZ_SECONDS.
run_check fuzz qv_fuzzers "-L fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_SANITIZE=address,undefined
cat "$root"/build/fuzz/fuzz/*/summary

# The suites that call into the library from several threads at once, under ThreadSanitizer;
# concurrency_planted_test and pii_first_use_planted_test pass only if it reports the race
# planted there (a racy counter; the PII once-guard's fast path without its acquire).
tsan_suites="c_api_test concurrency_test concurrency_planted_test pii_first_use_test pii_first_use_planted_test"
tsan_suites+=" pii_fault_test"
run_check tsan "$tsan_suites" "-R ^(${tsan_suites// /|})\$" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread \
  -DQV_PLANT_RELAXED_ONCE=ON
echo "all tests passed"
