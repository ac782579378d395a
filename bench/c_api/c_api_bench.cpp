// The first two C exports, through the shared library as a C caller sees them.
// Run: c_api_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <array>

#include "quorvantis.h"

namespace {

void BM_composite_keygen(benchmark::State& state) {
  std::array<std::uint8_t, QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, QUORVANTIS_HYBRID_SECRET_KEY_BYTES> sk;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()));
    benchmark::DoNotOptimize(sk.data());
  }
}

void BM_derive_srtp_keys(benchmark::State& state) {
  const std::array<std::uint8_t, QUORVANTIS_SHARED_SECRET_BYTES> secret{1};
  std::array<std::uint8_t, QUORVANTIS_SRTP_MASTER_KEY_BYTES> key;
  std::array<std::uint8_t, QUORVANTIS_SRTP_MASTER_SALT_BYTES> salt;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvantis_derive_srtp_keys(secret.data(), key.data(), salt.data()));
    benchmark::DoNotOptimize(salt.data());
  }
}

BENCHMARK(BM_composite_keygen);
BENCHMARK(BM_derive_srtp_keys);

}  // namespace
