// Sealing and opening an envelope through the C interface, by message size, beside raw
// AES-256-GCM (OpenSSL, one context per call) over the same bytes.
//
// BM_*_beside_raw_gcm run an envelope call and a raw GCM call in turn in every iteration and
// report both throughputs and their ratio (envelope / raw) as counters.
//
// Run: email_crypto_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "quorvantis.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// GCM tag length, used both to read the tag after encrypting and to set it before decrypting.
constexpr std::size_t kGcmTagBytes = 16;
// Divisor that turns the bytes-per-second rates in beside_raw into MiB/s: for example, 2^21
// bytes/s gives 2.0.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// Keys, message and a sealed envelope, built once per benchmark run so the timed loop only calls
// seal or open on fixed buffers. The message is length bytes of 0x5A and the associated data is 64
// bytes of 0x41.
struct Fixture {
  Bytes pk = Bytes(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk = Bytes(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  Bytes message, aad = Bytes(64, 0x41), envelope, opened;
  // opened is one byte longer than the message, so its data() points to storage even at length 0.
  // open still offers the library only message.size() bytes.
  explicit Fixture(std::size_t length) : message(length, 0x5A), opened(length + 1) {
    // A nonzero keygen result or a negative seal result aborts the run instead of timing failing
    // calls.
    if (quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()) != 0) std::abort();
    // Sized exactly as overhead plus the 64 associated bytes plus the message, e.g. overhead + 64
    // + 1024 in the 1 KiB case.
    envelope.resize(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + aad.size() + length);
    // Sealing here leaves a valid envelope in place, which the decrypt and open benchmarks need
    // before their first iteration.
    if (seal() < 0) std::abort();
  }
  int seal() {
    // Each call seals again into the same envelope buffer and overwrites the previous result.
    return quorvantis_email_encrypt(pk.data(), QUORVANTIS_KYBER_PUBLIC_KEY_BYTES, message.data(), message.size(),
                                    aad.data(), aad.size(), envelope.data(), envelope.size());
  }
  int open() {
    // Reads the envelope left by the last seal; the output capacity passed is the message length,
    // not opened.size().
    return quorvantis_email_decrypt(sk.data(), QUORVANTIS_KYBER_SECRET_KEY_BYTES, envelope.data(), envelope.size(),
                                    aad.data(), aad.size(), opened.data(), message.size());
  }
};

// AES-256-GCM of the same message and associated data, as an application would call it
// without the envelope: a fresh context, the key and nonce, one update each, the tag.
class RawGcm {
 public:
  // message_ and aad_ are references into the Fixture, which must outlive this object. Sealing
  // once here fills sealed_ and tag_, so open() has a matching ciphertext and tag from its first
  // call.
  explicit RawGcm(const Fixture& f) : message_(f.message), aad_(f.aad), sealed_(f.message.size()), opened_(f.message.size()) {
    cipher_ = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (cipher_ == nullptr || !run(true, message_, sealed_)) std::abort();
  }
  ~RawGcm() { EVP_CIPHER_free(cipher_); }
  // Copying is deleted because the destructor frees cipher_, and a copy would free it a second
  // time.
  RawGcm(const RawGcm&) = delete;
  RawGcm& operator=(const RawGcm&) = delete;

  bool seal() { return run(true, message_, sealed_); }
  bool open() { return run(false, sealed_, opened_); }

 private:
  // Each call creates and frees its own context, so context setup is part of the measured cost.
  bool run(bool encrypt, const Bytes& in, Bytes& out) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    // The associated data goes in first, through an update with a null output; then the whole
    // input goes in one update. Both sizes are cast to int.
    bool ok = EVP_CipherInit_ex2(ctx, cipher_, key_, nonce_, encrypt ? 1 : 0, nullptr) == 1 &&
              EVP_CipherUpdate(ctx, nullptr, &n, aad_.data(), static_cast<int>(aad_.size())) == 1 &&
              EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1;
    // For decryption, the expected tag, the one the last seal stored, must be set before the final
    // call, which checks it.
    if (ok && !encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, tag_) == 1;
    // n from the message update places the final output at the end of out.
    ok = ok && EVP_CipherFinal_ex(ctx, out.data() + n, &n) == 1;
    // For encryption, the tag is read only after the final call has produced it.
    if (ok && encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, tag_) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
  }

  const Bytes& message_;
  const Bytes& aad_;
  Bytes sealed_, opened_;
  EVP_CIPHER* cipher_ = nullptr;
  // Only the first byte of the key and of the nonce is nonzero. Both stay fixed, so every seal
  // gives the same sealed_ and tag_.
  unsigned char key_[32] = {7};
  unsigned char nonce_[12] = {9};
  unsigned char tag_[kGcmTagBytes] = {};
};

// Throughput counts only message bytes, not envelope overhead or associated data. At Arg(0) it is
// zero, and only the time per call means anything.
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

// The Fixture is built for its message and associated data; its keygen and seal run before timing
// starts.
void BM_raw_gcm_encrypt(benchmark::State& state) {
  const Fixture f(static_cast<std::size_t>(state.range(0)));
  RawGcm gcm(f);
  for (auto _ : state) benchmark::DoNotOptimize(gcm.seal());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_raw_gcm_decrypt(benchmark::State& state) {
  const Fixture f(static_cast<std::size_t>(state.range(0)));
  RawGcm gcm(f);
  for (auto _ : state) benchmark::DoNotOptimize(gcm.open());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// One envelope call and one raw call per iteration, each timed on its own.
template <class Envelope, class Raw>
void beside_raw(benchmark::State& state, Envelope envelope_call, Raw raw_call) {
  // The framework's own time covers both calls together; these two sums split it between them.
  Clock::duration envelope_time{}, raw_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(envelope_call());
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(raw_call());
    envelope_time += middle - start;
    raw_time += Clock::now() - middle;
  }
  // Both rates share this byte count, so of_raw equals raw time over envelope time. For example, 2
  // s of envelope time against 1 s raw gives 0.5. A range(0) of 0 would make both rates zero and
  // the ratio not a number.
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
  const double envelope_rate = bytes / std::chrono::duration<double>(envelope_time).count();
  const double raw_rate = bytes / std::chrono::duration<double>(raw_time).count();
  state.counters["envelope_MiB/s"] = envelope_rate / kMiB;
  state.counters["raw_gcm_MiB/s"] = raw_rate / kMiB;
  state.counters["of_raw"] = envelope_rate / raw_rate;
}

void BM_seal_beside_raw_gcm(benchmark::State& state) {
  Fixture f(static_cast<std::size_t>(state.range(0)));
  RawGcm gcm(f);
  beside_raw(state, [&] { return f.seal(); }, [&] { return gcm.seal(); });
}

void BM_open_beside_raw_gcm(benchmark::State& state) {
  Fixture f(static_cast<std::size_t>(state.range(0)));
  RawGcm gcm(f);
  beside_raw(state, [&] { return f.open(); }, [&] { return gcm.open(); });
}

// The envelope benchmarks include an empty message, which shows the fixed cost per envelope; raw
// GCM is not run at 0.
BENCHMARK(BM_email_encrypt)->Arg(0)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_email_decrypt)->Arg(0)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_raw_gcm_encrypt)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_raw_gcm_decrypt)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_seal_beside_raw_gcm)->Arg(1 << 20);
BENCHMARK(BM_open_beside_raw_gcm)->Arg(1 << 20);

}  // namespace
