// Ratchet sessions through the C interface: the handshake, the one KEM step, steady-state
// messages by size, and the longest skip a decrypt may make.
// Run: ratchet_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "quorvantis.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Message {
  Bytes header = Bytes(QUORVANTIS_RATCHET_HEADER_KEM_BYTES);
  Bytes body;
  std::size_t header_len = 0, body_len = 0;
};

struct Pair {
  RatchetSession* alice = nullptr;
  RatchetSession* bob = nullptr;

  Pair() {
    Bytes alice_pk(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES), bob_pk(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES),
        ct(QUORVANTIS_KYBER_CIPHERTEXT_BYTES);
    alice = quorvantis_ratchet_session_new_alice(alice_pk.data(), alice_pk.size());
    bob = quorvantis_ratchet_session_new_bob(alice_pk.data(), alice_pk.size(), ct.data(), ct.size(), bob_pk.data(),
                                             bob_pk.size());
    check(alice && bob &&
          quorvantis_ratchet_session_alice_finish(alice, ct.data(), ct.size(), bob_pk.data(), bob_pk.size()) == 0);
  }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;
  ~Pair() {
    quorvantis_ratchet_session_free(alice);
    quorvantis_ratchet_session_free(bob);
  }
};

// Pauses the timer and replaces `pair` with a new pair of sessions; the caller resumes.
Pair& fresh_pair(benchmark::State& state, std::optional<Pair>& pair) {
  state.PauseTiming();
  pair.reset();
  return pair.emplace();
}

int encrypt(RatchetSession* from, const Bytes& text, Message& m) {
  m.body.resize(text.size() + QUORVANTIS_RATCHET_TAG_BYTES);
  return quorvantis_ratchet_session_encrypt(from, text.data(), text.size(), m.header.data(), m.header.size(),
                                            &m.header_len, m.body.data(), m.body.size(), &m.body_len);
}

int decrypt(RatchetSession* to, const Message& m, Bytes& out) {
  return quorvantis_ratchet_session_decrypt(to, m.header.data(), m.header_len, m.body.data(), m.body_len, out.data(),
                                            out.size());
}

void BM_ratchet_handshake(benchmark::State& state) {
  for (auto _ : state) {
    Pair pair;
    benchmark::DoNotOptimize(pair.alice);
  }
}

// The initiator's first message and its receipt: one encapsulation, one key pair and one
// decapsulation on top of an ordinary message.
void BM_ratchet_kem_message(benchmark::State& state) {
  const Bytes text(64, 0x5A);
  Bytes out(text.size());
  Message m;
  std::optional<Pair> pair;
  for (auto _ : state) {
    const Pair& p = fresh_pair(state, pair);
    state.ResumeTiming();
    check(encrypt(p.alice, text, m) == 0 && decrypt(p.bob, m, out) == static_cast<int>(text.size()));
  }
}

void BM_ratchet_encrypt(benchmark::State& state) {
  Pair pair;
  const Bytes text(static_cast<std::size_t>(state.range(0)), 0x5A);
  Message m;
  for (auto _ : state) check(encrypt(pair.bob, text, m) == 0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ratchet_encrypt_decrypt(benchmark::State& state) {
  Pair pair;
  const Bytes text(static_cast<std::size_t>(state.range(0)), 0x5A);
  Bytes out(text.size());
  Message m;
  for (auto _ : state) check(encrypt(pair.bob, text, m) == 0 && decrypt(pair.alice, m, out) == state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// A message 1000 ahead: 1000 chain steps and as many stored keys, the most one decrypt does.
void BM_ratchet_decrypt_skip_1000(benchmark::State& state) {
  const Bytes text(16, 0x5A);
  Bytes out(text.size());
  Message m;
  std::optional<Pair> pair;
  for (auto _ : state) {
    const Pair& p = fresh_pair(state, pair);
    for (int i = 0; i <= 1000; ++i) check(encrypt(p.bob, text, m) == 0);
    state.ResumeTiming();
    check(decrypt(p.alice, m, out) == static_cast<int>(text.size()));
  }
}

BENCHMARK(BM_ratchet_handshake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ratchet_kem_message)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ratchet_encrypt)->Arg(64)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ratchet_encrypt_decrypt)->Arg(64)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ratchet_decrypt_skip_1000)->Unit(benchmark::kMicrosecond);

}  // namespace
