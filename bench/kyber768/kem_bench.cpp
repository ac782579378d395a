// The library's own Kyber-768: one key generation, encapsulation and decapsulation each.
// Run: kyber768_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <array>

#include "kyber768/kem.hpp"

namespace qv::kyber768 {
namespace {

constexpr std::array<std::uint8_t, 32> bytes_from(std::uint8_t first) {
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(first + 29 * i);
  return out;
}

constexpr auto kSeed = bytes_from(1);
constexpr auto kCoins = bytes_from(2);

struct Keys {
  std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
  Keys() {
    kem_keypair(kSeed, pk, sk);
    (void)kem_encapsulate(pk, kCoins, ct);
  }
};

void BM_kem_keypair(benchmark::State& state) {
  Keys k;
  for (auto _ : state) {
    kem_keypair(kSeed, k.pk, k.sk);
    benchmark::DoNotOptimize(k.sk.data());
  }
}

void BM_kem_encapsulate(benchmark::State& state) {
  Keys k;
  for (auto _ : state) {
    const SharedSecret ss = kem_encapsulate(k.pk, kCoins, k.ct);
    benchmark::DoNotOptimize(ss.data());
  }
}

void BM_kem_decapsulate(benchmark::State& state) {
  Keys k;
  for (auto _ : state) {
    const SharedSecret ss = kem_decapsulate(k.ct, k.sk);
    benchmark::DoNotOptimize(ss.data());
  }
}

BENCHMARK(BM_kem_keypair);
BENCHMARK(BM_kem_encapsulate);
BENCHMARK(BM_kem_decapsulate);

}  // namespace
}  // namespace qv::kyber768
