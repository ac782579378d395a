// The library's own Kyber-768: one key generation, encapsulation and decapsulation each.
// Run: kyber768_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <array>

#include "kyber768/kem.hpp"

namespace qv::kyber768 {
namespace {

constexpr std::array<std::uint8_t, 32> kSeed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr std::array<std::uint8_t, 32> kCoins = {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                                 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};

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
