// Both Kyber-768 KEMs (the library's own, and the draft-standard one behind the C interface):
// key generation, encapsulation and decapsulation on each kernel path, in one run, and the
// Keccak permutations they are built on.
//
// The argument of each benchmark is the kernel path: portable, avx2 or avx512 (the best this
// CPU has). Paths the CPU lacks are skipped with a message.
//
// Run: kyber768_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <array>

#include "kyber768/kem.hpp"
#include "platform/kyber_ipd.hpp"
#include "sha3/cpu_dispatch.hpp"
#include "sha3/keccak_x4.hpp"

namespace qv::kyber768 {
namespace {

using cpu::KernelPath;

constexpr std::array<std::uint8_t, 32> bytes_from(std::uint8_t first) {
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(first + 29 * i);
  return out;
}

constexpr auto kSeed = bytes_from(1);
constexpr auto kZ = bytes_from(3);
constexpr auto kCoins = bytes_from(2);

constexpr const char* kPathNames[] = {"portable", "avx2", "avx512"};

// Holds the library to the benchmark's path while it runs; false (and the benchmark
// skipped) when the CPU lacks that path.
class OnPath {
 public:
  explicit OnPath(benchmark::State& state) : path_(static_cast<KernelPath>(state.range(0))) {
    state.SetLabel(kPathNames[state.range(0)]);
    if (path_ > cpu::best_kernel_path()) {
      state.SkipWithError("this CPU lacks the path");
      return;
    }
    cpu::limit_kernel_path(path_);
    available_ = true;
  }
  ~OnPath() { cpu::limit_kernel_path(KernelPath::kAvx512); }
  OnPath(const OnPath&) = delete;
  OnPath& operator=(const OnPath&) = delete;
  explicit operator bool() const noexcept { return available_; }

 private:
  KernelPath path_;
  bool available_ = false;
};

struct OwnKeys {
  std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
  OwnKeys() {
    kem_keypair(kSeed, pk, sk);
    (void)kem_encapsulate(pk, kCoins, ct);
  }
};

struct DraftKeys {
  std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
  std::array<std::uint8_t, SHARED_SECRET_BYTES> ss;
  DraftKeys() {
    platform::ipd::keypair_derand(kSeed, kZ, pk, sk);
    (void)platform::ipd::encapsulate_derand(pk, kCoins, ct, ss);
  }
};

void BM_kem_keypair(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  OwnKeys k;
  for (auto _ : state) {
    kem_keypair(kSeed, k.pk, k.sk);
    benchmark::DoNotOptimize(k.sk.data());
  }
}

void BM_kem_encapsulate(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  OwnKeys k;
  for (auto _ : state) {
    const SharedSecret ss = kem_encapsulate(k.pk, kCoins, k.ct);
    benchmark::DoNotOptimize(ss.data());
  }
}

void BM_kem_decapsulate(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  OwnKeys k;
  for (auto _ : state) {
    const SharedSecret ss = kem_decapsulate(k.ct, k.sk);
    benchmark::DoNotOptimize(ss.data());
  }
}

void BM_draft_keypair(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  DraftKeys k;
  for (auto _ : state) {
    platform::ipd::keypair_derand(kSeed, kZ, k.pk, k.sk);
    benchmark::DoNotOptimize(k.sk.data());
  }
}

void BM_draft_encapsulate(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  DraftKeys k;
  for (auto _ : state) benchmark::DoNotOptimize(platform::ipd::encapsulate_derand(k.pk, kCoins, k.ct, k.ss));
}

void BM_draft_decapsulate(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  DraftKeys k;
  for (auto _ : state) {
    platform::ipd::decapsulate(k.sk, k.ct, k.ss);
    benchmark::DoNotOptimize(k.ss.data());
  }
}

// One Keccak-f[1600] permutation of one state, and of four at once.
void BM_keccak_permute(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  keccak::State s{};
  for (auto _ : state) {
    keccak::permute(s);
    benchmark::DoNotOptimize(s);
  }
}

void BM_keccak_permute_x4(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  keccak::StateX4 s{};
  for (auto _ : state) {
    keccak::permute_x4(s);
    benchmark::DoNotOptimize(s);
  }
}

void each_path(benchmark::internal::Benchmark* b) {
  b->ArgName("path");
  for (const KernelPath path : {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512})
    b->Arg(static_cast<int>(path));
}

BENCHMARK(BM_kem_keypair)->Apply(each_path);
BENCHMARK(BM_kem_encapsulate)->Apply(each_path);
BENCHMARK(BM_kem_decapsulate)->Apply(each_path);
BENCHMARK(BM_draft_keypair)->Apply(each_path);
BENCHMARK(BM_draft_encapsulate)->Apply(each_path);
BENCHMARK(BM_draft_decapsulate)->Apply(each_path);
BENCHMARK(BM_keccak_permute)->Apply(each_path);
BENCHMARK(BM_keccak_permute_x4)->Apply(each_path);

}  // namespace
}  // namespace qv::kyber768
