#!/usr/bin/env bash
# One fuzz target under ctest, in one of two modes:
#   run_fuzzer.sh replay FUZZER CORPUS          run every committed input once
#   run_fuzzer.sh run FUZZER CORPUS SECONDS     fuzz for SECONDS from the committed inputs
# New inputs and crash reproducers go to a folder beside the fuzzer, never into CORPUS. The
# last line, also kept as summary in that folder, says how many inputs ran and how fast.
set -euo pipefail
mode=$1 fuzzer=$2 corpus=$3
name=$(basename "$fuzzer")
work="$(dirname "$fuzzer")/$name-$mode"
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
log="$work/log"

inputs=$(find "$corpus" -type f | wc -l)
if [ "$inputs" -eq 0 ]; then
  echo "$name: no committed inputs in $corpus"
  exit 1
fi

status=0
case $mode in
  replay) "$fuzzer" -runs=0 -artifact_prefix="$work/artifacts/" "$corpus" >"$log" 2>&1 || status=$? ;;
  run)
    "$fuzzer" -max_total_time="$4" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/new" "$corpus" >"$log" 2>&1 || status=$? ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "$name: $mode failed (exit $status); reproducers in $work/artifacts"
  exit 1
fi

stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
if [ "$mode" = replay ]; then
  echo "$name: replayed $inputs committed inputs, no failure"
else
  echo "$name: $(stat number_of_executed_units) runs in $4 s, $(stat average_exec_per_sec) exec/s," \
    "$(find "$work/new" -type f | wc -l) new inputs, peak $(stat peak_rss_mb) MB, no failure"
fi | tee "$work/summary"
