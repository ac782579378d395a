// The draft-standard Kyber-768 of the C interface and the X25519 public-key step.
// Run: platform_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <array>

#include "platform/kdf.hpp"
#include "platform/kyber_ipd.hpp"
#include "platform/x25519.hpp"
#include "support/x25519_exchange.hpp"

namespace qv::platform {
namespace {

// Only the first byte of each seed is nonzero. kD and kZ feed key generation, and kM feeds
// encapsulation.
constexpr std::array<std::uint8_t, 32> kD{1}, kZ{2}, kM{3};

struct Keys {
  std::array<std::uint8_t, ipd::PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, ipd::SECRET_KEY_BYTES> sk;
  std::array<std::uint8_t, ipd::CIPHERTEXT_BYTES> ct;
  std::array<std::uint8_t, ipd::SHARED_SECRET_BYTES> ss;
  // The key pair, ciphertext and shared secret come from fixed seeds and match each other, so
  // decapsulation always gets a valid ciphertext for sk.
  Keys() {
    ipd::keypair_derand(kD, kZ, pk, sk);
    (void)ipd::encapsulate_derand(pk, kM, ct, ss);
  }
};

void BM_ipd_keypair(benchmark::State& state) {
  Keys k;
  for (auto _ : state) {
    // The timed call is the randomized keypair, not the derandomized one used in setup; it
    // overwrites k.pk and k.sk on every iteration.
    ipd::keypair(k.pk, k.sk);
    benchmark::DoNotOptimize(k.sk.data());
  }
}

void BM_ipd_encapsulate(benchmark::State& state) {
  Keys k;
  for (auto _ : state) {
    // Overwrites k.ct and k.ss on each iteration with a fresh randomized encapsulation against the
    // fixed k.pk.
    benchmark::DoNotOptimize(ipd::encapsulate(k.pk, k.ct, k.ss));
    benchmark::DoNotOptimize(k.ss.data());
  }
}

void BM_ipd_decapsulate(benchmark::State& state) {
  Keys k;
  for (auto _ : state) {
    // Only decapsulation runs here, so k.ct stays the one encapsulated against k.sk in the
    // constructor.
    ipd::decapsulate(k.sk, k.ct, k.ss);
    benchmark::DoNotOptimize(k.ss.data());
  }
}

void BM_x25519_public_key(benchmark::State& state) {
  // The secret has first byte 7 and the rest zero, and is the same on every iteration; only
  // public_key is written.
  std::array<std::uint8_t, X25519_KEY_BYTES> secret{7}, public_key;
  for (auto _ : state) {
    x25519_public_key(secret, public_key);
    benchmark::DoNotOptimize(public_key.data());
  }
}

// The exchange is not the library's (it makes only public keys); timed beside them for scale.
void BM_x25519_exchange(benchmark::State& state) {
  std::array<std::uint8_t, X25519_KEY_BYTES> secret{7}, peer{9}, shared;
  for (auto _ : state) {
    benchmark::DoNotOptimize(test::x25519(secret, peer, shared));
    benchmark::DoNotOptimize(shared.data());
  }
}

// One 64-byte message: the size of the ratchet's and the key derivations' inputs.
void BM_hmac_sha256(benchmark::State& state) {
  std::array<std::uint8_t, 32> key{1}, tag;
  std::array<std::uint8_t, 64> message{2};
  for (auto _ : state) {
    hmac_sha256(key, message, tag);
    benchmark::DoNotOptimize(tag.data());
  }
}

// Expands a 32-byte key with 20 bytes of info into a 32-byte output; the result is kept so the
// call is not dropped.
void BM_hkdf_expand_32(benchmark::State& state) {
  std::array<std::uint8_t, 32> prk{1}, out;
  std::array<std::uint8_t, 20> info{2};
  for (auto _ : state) {
    benchmark::DoNotOptimize(hkdf_expand(prk, info, out));
    benchmark::DoNotOptimize(out.data());
  }
}

// Each benchmark builds its own Keys or arrays, so no state is shared between them and they can
// run in any order.
BENCHMARK(BM_ipd_keypair);
BENCHMARK(BM_ipd_encapsulate);
BENCHMARK(BM_ipd_decapsulate);
BENCHMARK(BM_x25519_public_key);
BENCHMARK(BM_x25519_exchange);
BENCHMARK(BM_hmac_sha256);
BENCHMARK(BM_hkdf_expand_32);

}  // namespace
}  // namespace qv::platform
