// Throughput of quorvantis_pii_scan (all patterns, no filter): prose with personal data,
// and the worst-case inputs at 256 KiB and 1 MiB, whose times should grow with their size.
// Run: pii_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Beside Python's regex module: bench/pii/compare.py <build folder>
#include <benchmark/benchmark.h>

#include <vector>

#include "inputs.hpp"
#include "pii/patterns.hpp"
#include "quorvantis.h"

namespace qv::pii::bench {
namespace {

void scan(benchmark::State& state, const std::string& text) {
  (void)pii_patterns();  // the one-time build is not part of a scan's cost
  std::vector<std::uint8_t> out(64 * kMiB);
  for (auto _ : state) {
    const int n = quorvantis_pii_scan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), nullptr, 0,
                                      out.data(), out.size());
    if (n < 0) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_prose(benchmark::State& state) {
  static const std::string text = prose(kProseBytes);
  scan(state, text);
}
BENCHMARK(BM_prose)->Unit(benchmark::kMillisecond);

void register_worst_cases() {
  for (const WorstCase& c : worst_cases()) {
    for (const std::size_t bytes : {kWorstSmall, kWorstLarge}) {
      benchmark::RegisterBenchmark((std::string("BM_worst/") + c.name + "/" + std::to_string(bytes)).c_str(),
                                   [c, bytes](benchmark::State& state) { scan(state, c.make(bytes)); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool registered = (register_worst_cases(), true);

}  // namespace
}  // namespace qv::pii::bench
