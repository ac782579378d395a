// The library's Keccak: SHA-3 and SHAKE against OpenSSL's one-shot digests, the four-way
// permutations against four scalar ones, and sponge runs against one sponge at a time.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sha3/cpu_dispatch.hpp"
#include "sha3/keccak_x4.hpp"
#include "sha3/sha3.hpp"
#include "support/test_support.hpp"

namespace qv::keccak {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::to_hex;

// Byte i is seed + 131*i + (i >> 8), cut to eight bits; since 131*256 is a multiple of 256, the i
// >> 8 term adds 1 to each later run of 256 bytes so long inputs do not repeat, e.g. seed 0 gives
// 0, 131, 6, ... and byte 256 is 1.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 131 * i + (i >> 8));
  return b;
}

// Fixed-length digests finish with EVP_DigestFinal_ex, which writes the algorithm's own length, so
// out_bytes must equal it; only XOF algorithms take out_bytes as the length to squeeze. A failing
// step is reported without stopping the test, and out is still returned.
Bytes openssl_digest(const char* name, const Bytes& in, std::size_t out_bytes) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Bytes out(out_bytes);
  const bool xof = (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0;
  const bool ok = EVP_DigestInit_ex2(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, in.data(), in.size()) == 1 &&
                  (xof ? EVP_DigestFinalXOF(ctx, out.data(), out.size()) : EVP_DigestFinal_ex(ctx, out.data(), nullptr)) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  EXPECT_TRUE(ok) << name;
  return out;
}

// Input lengths around every rate (72, 136, 168) and the KEM's own inputs (32, 33, 34, 64,
// 1088, 1120, 1184); SHAKE outputs across several blocks, as the matrix squeezes them.
TEST(Sha3, MatchesOpenSsl) {
  const std::size_t lengths[] = {0, 1, 32, 33, 34, 64, 71, 72, 73, 135, 136, 137, 167, 168, 169, 1088, 1120, 1184};
  for (const std::size_t n : lengths) {
    SCOPED_TRACE("input of " + std::to_string(n) + " bytes");
    const Bytes in = pattern(n, static_cast<unsigned>(n));
    Bytes out(32);
    sha3::sha3_256(in, std::span<std::uint8_t, 32>(out.data(), 32));
    EXPECT_EQ(to_hex(out), to_hex(openssl_digest("SHA3-256", in, 32)));
    out.resize(64);
    sha3::sha3_512(in, std::span<std::uint8_t, 64>(out.data(), 64));
    EXPECT_EQ(to_hex(out), to_hex(openssl_digest("SHA3-512", in, 64)));
    // 168 is exactly one SHAKE128 block, and 769 is a multiple of neither rate (4*168 + 97, 5*136
    // + 89), so the last block is squeezed only in part.
    for (const std::size_t squeezed : {std::size_t{32}, std::size_t{168}, std::size_t{769}}) {
      out.resize(squeezed);
      // The length of out sets how much is squeezed, so each size above is compared in turn.
      sha3::shake128(in, out);
      EXPECT_EQ(to_hex(out), to_hex(openssl_digest("SHAKE128", in, squeezed)));
      sha3::shake256(in, out);
      EXPECT_EQ(to_hex(out), to_hex(openssl_digest("SHAKE256", in, squeezed)));
    }
  }
}

// Every four-way variant this CPU has, on states with all 64 bits of every lane in use.
TEST(KeccakX4, EachWayIsTheScalarPermutation) {
  // A fixed seed keeps the random states, and so any failure, the same from run to run.
  std::mt19937_64 rng(7);
  StateX4 states;
  for (auto& lane : states.lanes)
    for (auto& word : lane) word = rng();
  std::array<State, X4_WAYS> expected;
  for (std::size_t way = 0; way < X4_WAYS; ++way) {
    // lanes[i][way] is lane i of one way; copying it out gives that way's state as a scalar State,
    // which is then permuted three times so that errors carried from one call into the next also
    // show.
    for (std::size_t i = 0; i < LANES; ++i) expected[way].lanes[i] = states.lanes[i][way];
    for (int rounds = 0; rounds < 3; ++rounds) permute(expected[way]);
  }

  using Variant = void (*)(StateX4&);
  // Captureless lambdas convert to the plain function pointer Variant, so the dispatching entry
  // point and each direct kernel share one loop.
  std::vector<std::pair<std::string, Variant>> variants = {
      {"through the dispatch", [](StateX4& s) { permute_x4(s); }}};
  // Kernels are only added when the dispatch reports the CPU can run them, so on a CPU without
  // AVX-512 only the dispatch and AVX2 entries are checked.
  if (cpu::best_kernel_path() >= cpu::KernelPath::kAvx2)
    variants.emplace_back("avx2", [](StateX4& s) { avx2::permute_x4(s); });
  if (cpu::best_kernel_path() >= cpu::KernelPath::kAvx512)
    variants.emplace_back("avx512", [](StateX4& s) { avx2::permute_x4_avx512(s); });
  for (const auto& [name, run] : variants) {
    // Each variant starts from the same untouched states, so one variant's result never feeds
    // another.
    StateX4 copy = states;
    for (int rounds = 0; rounds < 3; ++rounds) run(copy);
    for (std::size_t way = 0; way < X4_WAYS; ++way)
      for (std::size_t i = 0; i < LANES; ++i)
        ASSERT_EQ(copy.lanes[i][way], expected[way].lanes[i]) << name << ", way " << way << ", lane " << i;
  }
}

// A SHAKE sponge that keeps squeezing until it holds `out.size()` bytes.
class LongSqueeze final : public Sponge {
 public:
  LongSqueeze(std::size_t rate, std::span<const std::uint8_t> input, Bytes& out) noexcept
      : Sponge(rate, SHAKE_DOMAIN, input), out_(&out) {}

 private:
  // Copies min(rate, bytes still wanted) from the start of the state into out and returns whether
  // out still has room; with rate 168 and 600 bytes wanted it takes 168, 168, 168, then 96 and
  // returns false.
  bool take_block(LaneView lane) noexcept override {
    const std::size_t n = std::min(rate(), out_->size() - taken_);
    lane.read_bytes(0, std::span(*out_).subspan(taken_, n));
    taken_ += n;
    return taken_ < out_->size();
  }
  // Points at a buffer the caller keeps alive and does not resize while the sponge runs.
  Bytes* out_;
  std::size_t taken_ = 0;
};

// More sponges than ways, of mixed rates, lengths and squeezes: each gives what it gives
// alone, whatever it shares its run with and whenever it starts.
TEST(SpongeRuns, EachSpongeGivesItsOwnResult) {
  // digest selects a DigestSponge with SHA3_DOMAIN; otherwise a LongSqueeze with SHAKE_DOMAIN
  // squeezes output_bytes.
  struct Job {
    std::size_t rate;
    std::size_t input_bytes, output_bytes;
    bool digest;
  };
  const Job jobs[] = {
      {SHA3_256_RATE, 1184, 32, true}, {SHA3_256_RATE, 1088, 32, true}, {SHAKE128_RATE, 34, 600, false},
      {SHAKE256_RATE, 33, 128, false}, {SHA3_512_RATE, 64, 64, true},   {SHAKE128_RATE, 168, 1000, false},
      {SHA3_256_RATE, 0, 32, true},    {SHAKE256_RATE, 135, 136, false}, {SHA3_256_RATE, 136, 32, true},
  };
  for (const auto path : {cpu::KernelPath::kPortable, cpu::KernelPath::kAvx2, cpu::KernelPath::kAvx512}) {
    SCOPED_TRACE("kernel path " + std::to_string(static_cast<int>(path)));
    // The current path is saved so the next loop pass, and later tests, start from it again.
    const auto restore = cpu::kernel_path();
    cpu::limit_kernel_path(path);

    std::vector<Bytes> inputs, outputs;
    // All inputs and outputs are built before any sponge is made, because sponges hold references
    // into them and a later push_back could reallocate the vectors under them.
    for (std::size_t j = 0; j < std::size(jobs); ++j) {
      inputs.push_back(pattern(jobs[j].input_bytes, static_cast<unsigned>(j)));
      outputs.emplace_back(jobs[j].output_bytes);
    }
    std::vector<std::unique_ptr<DigestSponge>> digests;
    std::vector<std::unique_ptr<LongSqueeze>> squeezes;
    // run holds raw pointers only; the unique_ptr vectors own the sponges and must outlive
    // run_sponges.
    std::vector<Sponge*> run;
    for (std::size_t j = 0; j < std::size(jobs); ++j) {
      if (jobs[j].digest) {
        digests.push_back(std::make_unique<DigestSponge>(jobs[j].rate, SHA3_DOMAIN, inputs[j], outputs[j]));
        run.push_back(digests.back().get());
      } else {
        squeezes.push_back(std::make_unique<LongSqueeze>(jobs[j].rate, inputs[j], outputs[j]));
        run.push_back(squeezes.back().get());
      }
    }
    run_sponges(run);

    for (std::size_t j = 0; j < std::size(jobs); ++j) {
      // The expected output comes from one scalar state absorbed and squeezed alone, with the
      // domain the job's sponge used.
      State alone;
      Bytes expected(jobs[j].output_bytes);
      absorb(alone, jobs[j].rate, inputs[j], jobs[j].digest ? SHA3_DOMAIN : SHAKE_DOMAIN);
      squeeze(alone, jobs[j].rate, expected);
      EXPECT_EQ(to_hex(outputs[j]), to_hex(expected)) << "job " << j;
    }
    cpu::limit_kernel_path(restore);
  }
}

}  // namespace
}  // namespace qv::keccak
