// The AVX2 kernels against the portable ones, which are the reference: the same 16-bit
// values and the same bytes, on random inputs, on the edges of each kernel's input range and,
// where the input is one value per coefficient, on every value there is.
#include "poly/kernels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reference.hpp"
#include "sha3/cpu_dispatch.hpp"

namespace qv::poly {
namespace {

namespace ref = reference;

class Avx2Kernels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (cpu::best_kernel_path() < cpu::KernelPath::kAvx2)
      GTEST_SKIP() << "this CPU has no AVX2: only the portable kernels can run here";
  }
  std::mt19937 rng{2024};
};

// The first coefficient where two polynomials differ, for a readable failure.
::testing::AssertionResult same_poly(const Poly& avx2, const Poly& portable) {
  for (std::size_t i = 0; i < KYBER_N; ++i)
    if (avx2[i] != portable[i])
      return ::testing::AssertionFailure()
             << "coefficient " << i << ": avx2 " << avx2[i] << ", portable " << portable[i];
  return ::testing::AssertionSuccess();
}

// Polynomials that together reach every 16-bit value: poly k holds 256 k - 32768 + i.
std::vector<Poly> every_sixteen_bit_value() {
  std::vector<Poly> polys(256);
  for (std::size_t k = 0; k < polys.size(); ++k)
    for (std::size_t i = 0; i < KYBER_N; ++i) polys[k][i] = static_cast<std::int16_t>(256 * k + i - 32768);
  return polys;
}

struct Inputs {
  std::string what;
  std::vector<Poly> polys;
};

// Random polynomials over the whole 16-bit range and within a bound, and the bound itself
// (both signs, and the signs mixed).
Inputs around_bound(std::mt19937& rng, int bound) {
  Inputs in{"bound " + std::to_string(bound), {}};
  Poly mixed;
  for (std::size_t i = 0; i < KYBER_N; ++i) mixed[i] = static_cast<std::int16_t>(i % 3 == 0 ? -bound : bound);
  in.polys = {ref::constant_poly(static_cast<std::int16_t>(bound)), ref::constant_poly(static_cast<std::int16_t>(-bound)),
              mixed, ref::random_poly(rng, -bound, bound), ref::random_poly(rng, -bound, bound)};
  return in;
}

// The transforms and products: the same butterflies on the same 16-bit values, wrapping
// included, so the paths agree on any input, not only inside the callers' bounds.
TEST_F(Avx2Kernels, TransformsAndProductsAgreeOnAnyInput) {
  const Inputs cases[] = {
      around_bound(rng, 3328),   // forward transform inputs
      around_bound(rng, 16383),  // inverse transform inputs
      around_bound(rng, 4095),   // decoded key values
      around_bound(rng, 32767),
      {"extremes", {ref::constant_poly(-32768), ref::random_poly(rng, -32768, 32767), Poly{}}},
  };
  using InPlace = void (*)(Poly&) noexcept;
  using Binary = void (*)(Poly&, const Poly&, const Poly&) noexcept;
  const struct {
    const char* name;
    InPlace fast, reference;
  } in_place[] = {{"ntt", avx2::ntt, portable::ntt},
                  {"inverse_ntt", avx2::inverse_ntt, portable::inverse_ntt},
                  {"tomont", avx2::tomont, portable::tomont}};
  const struct {
    const char* name;
    Binary fast, reference;
  } binary[] = {{"add", avx2::add, portable::add}, {"sub", avx2::sub, portable::sub}};

  for (const Inputs& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t n = 0; n < c.polys.size(); ++n) {
      const Poly& x = c.polys[n];
      const Poly& y = c.polys[(n + 1) % c.polys.size()];
      for (const auto& k : in_place) {
        Poly fast = x, reference = x;
        k.fast(fast);
        k.reference(reference);
        EXPECT_TRUE(same_poly(fast, reference)) << k.name << ", input " << n;
      }
      for (const auto& k : binary) {
        Poly fast, reference;
        k.fast(fast, x, y);
        k.reference(reference, x, y);
        EXPECT_TRUE(same_poly(fast, reference)) << k.name << ", input " << n;
      }
      const PolyVec a{x, y, ref::random_poly(rng, -4095, 4095)};
      const PolyVec b{y, ref::constant_poly(1665), x};
      Poly fast, reference;
      avx2::basemul_acc(fast, a, b);
      portable::basemul_acc(reference, a, b);
      EXPECT_TRUE(same_poly(fast, reference)) << "basemul_acc, input " << n;
    }
  }
}

TEST_F(Avx2Kernels, ReductionsAndCompressionOnEveryValue) {
  for (const Poly& x : every_sixteen_bit_value()) {
    Poly fast = x, reference = x;
    avx2::reduce(fast);
    portable::reduce(reference);
    ASSERT_TRUE(same_poly(fast, reference)) << "reduce";

    std::array<std::uint8_t, POLY_COMPRESSED_DU_BYTES> du_fast, du_reference;
    avx2::compress_du(x, du_fast);
    portable::compress_du(x, du_reference);
    ASSERT_EQ(du_fast, du_reference) << "compress_du from " << x[0];
    std::array<std::uint8_t, POLY_COMPRESSED_DV_BYTES> dv_fast, dv_reference;
    avx2::compress_dv(x, dv_fast);
    portable::compress_dv(x, dv_reference);
    ASSERT_EQ(dv_fast, dv_reference) << "compress_dv from " << x[0];

    // poly_to_message accepts coefficients from -16645 up.
    Poly above = x;
    for (auto& c : above.coeffs) c = std::max<std::int16_t>(c, -16645);
    std::array<std::uint8_t, MESSAGE_BYTES> m_fast, m_reference;
    avx2::to_message(above, m_fast);
    portable::to_message(above, m_reference);
    ASSERT_EQ(m_fast, m_reference) << "to_message from " << x[0];
  }
}

// Decoding: every 10-bit and 4-bit code, random bytes, all-ones bytes, random messages.
TEST_F(Avx2Kernels, DecodingAgreesOnAnyBytes) {
  std::vector<std::vector<std::uint8_t>> streams;
  for (int n = 0; n < 8; ++n) {
    std::vector<std::uint8_t> bytes(POLY_BYTES);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    streams.push_back(bytes);
  }
  streams.emplace_back(POLY_BYTES, 0xFF);
  streams.emplace_back(POLY_BYTES, 0x00);
  // Consecutive 10-bit codes 0, 1, 2, ... (four runs reach all 1024 of them).
  for (unsigned run = 0; run < 4; ++run) {
    std::vector<std::uint8_t> bytes(POLY_BYTES, 0);
    for (unsigned i = 0; i < KYBER_N; ++i)
      for (unsigned k = 0; k < 10; ++k)
        bytes[(10 * i + k) / 8] |= static_cast<std::uint8_t>((((run * KYBER_N + i) >> k) & 1u) << ((10 * i + k) % 8));
    streams.push_back(bytes);
  }
  for (std::size_t n = 0; n < streams.size(); ++n) {
    SCOPED_TRACE("stream " + std::to_string(n));
    const auto* data = streams[n].data();
    Poly fast, reference;
    avx2::from_bytes(PolyBytesIn(data, POLY_BYTES), fast);
    portable::from_bytes(PolyBytesIn(data, POLY_BYTES), reference);
    EXPECT_TRUE(same_poly(fast, reference)) << "from_bytes";
    avx2::decompress_du(CompressedDuIn(data, POLY_COMPRESSED_DU_BYTES), fast);
    portable::decompress_du(CompressedDuIn(data, POLY_COMPRESSED_DU_BYTES), reference);
    EXPECT_TRUE(same_poly(fast, reference)) << "decompress_du";
    avx2::decompress_dv(CompressedDvIn(data, POLY_COMPRESSED_DV_BYTES), fast);
    portable::decompress_dv(CompressedDvIn(data, POLY_COMPRESSED_DV_BYTES), reference);
    EXPECT_TRUE(same_poly(fast, reference)) << "decompress_dv";
    avx2::from_message(MessageBytesIn(data, MESSAGE_BYTES), fast);
    portable::from_message(MessageBytesIn(data, MESSAGE_BYTES), reference);
    EXPECT_TRUE(same_poly(fast, reference)) << "from_message";
  }
}

// Packing takes -3329..4095: negatives gain q, nothing else is reduced.
TEST_F(Avx2Kernels, PackingOverItsInputRange) {
  Poly counting;
  std::vector<Poly> inputs = {ref::constant_poly(-3329), ref::constant_poly(4095), ref::constant_poly(-1),
                              ref::random_poly(rng, -3329, 4095), ref::random_poly(rng, -1665, 1665)};
  for (int base = -3329; base <= 4095; base += static_cast<int>(KYBER_N)) {
    for (std::size_t i = 0; i < KYBER_N; ++i) counting[i] = static_cast<std::int16_t>(std::min(4095, base + static_cast<int>(i)));
    inputs.push_back(counting);
  }
  for (const Poly& x : inputs) {
    std::array<std::uint8_t, POLY_BYTES> fast, reference;
    avx2::to_bytes(x, fast);
    portable::to_bytes(x, reference);
    ASSERT_EQ(fast, reference) << "from " << x[0];
  }
}

TEST_F(Avx2Kernels, NoiseOnEveryByteValue) {
  std::vector<std::array<std::uint8_t, NOISE_BYTES>> buffers(4);
  for (std::size_t b = 0; b < 2; ++b)
    for (std::size_t i = 0; i < NOISE_BYTES; ++i) buffers[b][i] = static_cast<std::uint8_t>(NOISE_BYTES * b + i);
  for (std::size_t b = 2; b < buffers.size(); ++b)
    for (auto& byte : buffers[b]) byte = static_cast<std::uint8_t>(rng());
  for (const auto& bytes : buffers) {
    Poly fast, reference;
    avx2::cbd2(bytes, fast);
    portable::cbd2(bytes, reference);
    EXPECT_TRUE(same_poly(fast, reference));
  }
}

// The vector sampler takes sixteen candidates a step while all of them fit, then hands the
// rest to the portable loop: the results must not show where it switched.
TEST_F(Avx2Kernels, RejectionSamplingFromAnyStartAndLength) {
  struct Stream {
    const char* what;
    std::function<std::uint8_t(std::size_t)> byte;
  };
  const Stream streams[] = {
      {"random", [&](std::size_t) { return static_cast<std::uint8_t>(rng()); }},
      {"every candidate accepted", [](std::size_t) { return std::uint8_t{0x00}; }},
      {"every candidate rejected", [](std::size_t) { return std::uint8_t{0xFF}; }},
      {"just below and at q", [](std::size_t p) { return std::array<std::uint8_t, 6>{0x00, 0x0D, 0xD0, 0x01, 0x0D, 0xD0}[p % 6]; }},
      {"mostly rejected", [&](std::size_t) { return static_cast<std::uint8_t>(rng() | 0xC0); }},
  };
  constexpr std::size_t kStarts[] = {0, 1, 100, 239, 240, 241, 250, 255, 256};
  constexpr std::size_t kLengths[] = {0, 2, 3, 24, 25, 168, 500, 768};
  for (const Stream& s : streams) {
    std::vector<std::uint8_t> bytes(MATRIX_SAMPLE_BYTES);
    for (std::size_t p = 0; p < bytes.size(); ++p) bytes[p] = s.byte(p);
    for (const std::size_t start : kStarts) {
      for (const std::size_t length : kLengths) {
        // The coefficients below `start` hold earlier values; from there on, zeros.
        Poly fast;
        for (std::size_t i = 0; i < start; ++i) fast[i] = static_cast<std::int16_t>(i + 7);
        Poly reference = fast;
        const auto view = std::span<const std::uint8_t>(bytes).first(length);
        const std::size_t count = avx2::reject_uniform(fast, start, view);
        EXPECT_EQ(count, portable::reject_uniform(reference, start, view))
            << s.what << ", start " << start << ", length " << length;
        EXPECT_TRUE(same_poly(fast, reference)) << s.what << ", start " << start << ", length " << length;
      }
    }
  }
}

}  // namespace
}  // namespace qv::poly
