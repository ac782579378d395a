#!/usr/bin/env python3
"""The scanner's benchmark beside Python's `regex` module doing the same scan.

    compare.py BUILD_FOLDER [--python-runs N]

Runs BUILD_FOLDER/bench/pii/pii_bench, then the independent scan of
tests/pii/reference_scan.py (the same patterns with \\d, \\s and \\b spelled out as Unicode
classes, the same validators and JSON) on the same inputs, written out by
pii_bench_inputs with the library's own pattern table. Prints MiB/s for both and checks the targets: at least 8 times Python's
throughput on prose, and on every worst case at most 5 times the time for 4 times the
input (256 KiB against 1 MiB). Python meets the worst cases only at 4 and 16 KiB: its
search is quadratic on some of them and would not end in reasonable time at 1 MiB.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "pii"))
import reference_scan  # noqa: E402

MIB = 1024 * 1024
SMALL, LARGE = 256 * 1024, MIB
PYTHON_SIZES = (4096, 16384)
WORST = ("email_run", "digit_run", "po_box_run", "blank_run")
PROSE_TARGET, GROWTH_TARGET = 8.0, 5.0


def native_times(bench):
    """Best real time in seconds of each benchmark, by name."""
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=5"],
                         check=True, capture_output=True, text=True).stdout
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        seconds = b["real_time"] / {"ms": 1e3, "us": 1e6, "ns": 1e9, "s": 1}[b["time_unit"]]
        best[b["run_name"]] = min(seconds, best.get(b["run_name"], seconds))
    return best


def python_time(patterns, text, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        reference_scan.scan(patterns, text)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def read(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--python-runs", type=int, default=1)
    args = parser.parse_args()
    tools = os.path.join(args.build, "bench", "pii")

    with tempfile.TemporaryDirectory() as inputs:
        subprocess.run([os.path.join(tools, "pii_bench_inputs"), inputs], check=True)
        native = native_times(os.path.join(tools, "pii_bench"))
        patterns = reference_scan.load_patterns(read(inputs, "patterns.json"))
        prose = read(inputs, "prose.txt")
        prose_bytes = len(prose.encode())
        python_prose = python_time(patterns, prose, args.python_runs)
        python_worst = {(c, n): python_time(patterns, read(inputs, f"{c}_{n}.txt"), args.python_runs)
                        for c in WORST for n in PYTHON_SIZES}

    ok = True
    native_prose = native["BM_prose"]
    ratio = python_prose / native_prose
    ok &= ratio >= PROSE_TARGET
    print(f"prose, {prose_bytes / MIB:.0f} MiB, all 32 patterns, one thread")
    print(f"  scanner        {prose_bytes / MIB / native_prose:8.2f} MiB/s")
    print(f"  Python regex   {prose_bytes / MIB / python_prose:8.2f} MiB/s")
    print(f"  ratio          {ratio:8.1f}x  (target >= {PROSE_TARGET:.0f}x: {'met' if ratio >= PROSE_TARGET else 'MISSED'})")
    print()
    print(f"{'worst case':12} {'256 KiB':>10} {'1 MiB':>10} {'growth':>7} {'MiB/s':>8}   "
          f"{'Python 4 KiB':>12} {'16 KiB':>8} {'growth':>7}")
    for c in WORST:
        small, large = native[f"BM_worst/{c}/{SMALL}"], native[f"BM_worst/{c}/{LARGE}"]
        growth = large / small
        ok &= growth <= GROWTH_TARGET
        p4, p16 = python_worst[(c, 4096)], python_worst[(c, 16384)]
        print(f"{c:12} {small * 1e3:8.2f}ms {large * 1e3:8.2f}ms {growth:6.2f}x {1 / large:8.2f}   "
              f"{p4 * 1e3:10.1f}ms {p16 * 1e3:6.0f}ms {p16 / p4:6.1f}x"
              + ("" if growth <= GROWTH_TARGET else "   MISSED"))
    print(f"\n(worst-case target: 4x the input costs at most {GROWTH_TARGET:.0f}x the time)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
