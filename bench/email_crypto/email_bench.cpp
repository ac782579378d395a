// Sealing and opening an envelope through the C interface, by message size.
// Run: email_crypto_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "quorvantis.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Fixture {
  Bytes pk = Bytes(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk = Bytes(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  Bytes message, aad = Bytes(64, 0x41), envelope, opened;
  explicit Fixture(std::size_t length) : message(length, 0x5A), opened(length + 1) {
    if (quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()) != 0) std::abort();
    envelope.resize(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + aad.size() + length);
    if (seal() < 0) std::abort();
  }
  int seal() {
    return quorvantis_email_encrypt(pk.data(), QUORVANTIS_KYBER_PUBLIC_KEY_BYTES, message.data(), message.size(),
                                    aad.data(), aad.size(), envelope.data(), envelope.size());
  }
  int open() {
    return quorvantis_email_decrypt(sk.data(), QUORVANTIS_KYBER_SECRET_KEY_BYTES, envelope.data(), envelope.size(),
                                    aad.data(), aad.size(), opened.data(), message.size());
  }
};

void BM_email_encrypt(benchmark::State& state) {
  Fixture f(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(f.seal());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_email_decrypt(benchmark::State& state) {
  Fixture f(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(f.open());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_email_encrypt)->Arg(0)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_email_decrypt)->Arg(0)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace
