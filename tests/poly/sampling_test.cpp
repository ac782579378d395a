// The noise and matrix samplers: the byte-to-coefficient maps on crafted bytes, and the
// matrix's seed order and fixed squeeze. Whole-matrix and noise-vector values against
// published intermediate values are in tests/kyber768/intermediate_test.cpp.
#include "poly/sampling.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <vector>

#include "sha3/sha3.hpp"
#include "support/sample_noise.hpp"

namespace qv::poly {
namespace {

using test::sample_noise;

Poly cbd2_of_byte_at(std::size_t index, std::uint8_t byte) {
  std::array<std::uint8_t, NOISE_BYTES> bytes{};
  bytes[index] = byte;
  return cbd2(bytes);
}

TEST(Noise, EachByteGivesOneCoefficientPair) {
  struct Case {
    std::uint8_t byte;
    int low, high;
  };
  const Case cases[] = {{0x00, 0, 0},  {0x03, 2, 0}, {0x0C, -2, 0}, {0x30, 0, 2},
                        {0xC0, 0, -2}, {0xFF, 0, 0}, {0x1D, -1, 1}};
  for (const Case& c : cases) {
    const Poly p = cbd2_of_byte_at(5, c.byte);
    EXPECT_EQ(p[10], c.low) << std::hex << int{c.byte};
    EXPECT_EQ(p[11], c.high) << std::hex << int{c.byte};
  }
  // Every byte value: each nibble is (bit0 + bit1) - (bit2 + bit3), the low nibble first.
  for (unsigned b = 0; b < 256; ++b) {
    const Poly p = cbd2_of_byte_at(127, static_cast<std::uint8_t>(b));
    const auto nibble = [](unsigned n) { return std::popcount(n & 3u) - std::popcount((n >> 2) & 3u); };
    ASSERT_EQ(p[254], nibble(b & 15u)) << b;
    ASSERT_EQ(p[255], nibble(b >> 4)) << b;
  }
}

TEST(Noise, TheNonceSeparatesPolynomialsFromOneSeed) {
  std::array<std::uint8_t, SEED_BYTES> seed{};
  seed[0] = 1;
  const Poly first = sample_noise(seed, 0);
  EXPECT_EQ(sample_noise(seed, 0), first);
  for (unsigned nonce = 1; nonce < 7; ++nonce) EXPECT_NE(sample_noise(seed, static_cast<std::uint8_t>(nonce)), first);
  for (const auto c : first.coeffs) ASSERT_TRUE(c >= -2 && c <= 2);
}

TEST(Uniform, RejectionOnSingleGroups) {
  struct Case {
    std::array<std::uint8_t, 3> group;
    std::vector<std::int16_t> accepted;
  };
  const Case cases[] = {
      {{0x01, 0xD0, 0xFF}, {1}},           // d2 = 4093
      {{0x00, 0x0D, 0xD0}, {3328, 3328}},  // both just below q
      {{0x01, 0x0D, 0xD0}, {3328}},        // d1 = 3329 = q
  };
  for (const Case& c : cases) {
    Poly r{};
    const std::size_t count = reject_uniform(r, 0, c.group);
    ASSERT_EQ(count, c.accepted.size());
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(r[i], c.accepted[i]);
  }
}

TEST(Uniform, StopsAtTheLastWholeGroupAndAtTheLastCoefficient) {
  // A trailing partial group is never read.
  Poly r{};
  EXPECT_EQ(reject_uniform(r, 0, std::array<std::uint8_t, 5>{0x01, 0x00, 0x00, 0x02, 0x00}), 2u);
  EXPECT_EQ(r[2], 0);

  // 255 values accepted, then a group whose d1 is the 256th: its d2 and all later bytes
  // are ignored.
  std::vector<std::uint8_t> bytes;
  for (int g = 0; g < 127; ++g) bytes.insert(bytes.end(), {0x05, 0x60, 0x00});  // 5 and 6
  bytes.insert(bytes.end(), {0xFF, 0x7F, 0x00});                                // 4095 rejected, 7
  bytes.insert(bytes.end(), {0x08, 0x90, 0x00});                                // 8, then 9 unread
  bytes.insert(bytes.end(), {0x0A, 0xB0, 0x00});
  EXPECT_EQ(reject_uniform(r, 0, bytes), KYBER_N);
  EXPECT_EQ(r[253], 6);
  EXPECT_EQ(r[254], 7);
  EXPECT_EQ(r[255], 8);
}

TEST(Uniform, ABufferThatRunsShortLeavesTheRestAtZero) {
  // 768 bytes whose groups alternate between none and one accepted value: 128 values.
  std::vector<std::uint8_t> bytes;
  for (int g = 0; g < 128; ++g) bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x01, 0xF0, 0xFF});
  ASSERT_EQ(bytes.size(), MATRIX_SAMPLE_BYTES);
  Poly r{};
  EXPECT_EQ(reject_uniform(r, 0, bytes), 128u);
  for (std::size_t i = 0; i < KYBER_N; ++i) ASSERT_EQ(r[i], i < 128 ? 1 : 0) << i;
}

TEST(Matrix, SeedOrderAndTransposition) {
  std::array<std::uint8_t, SEED_BYTES> rho;
  for (std::size_t i = 0; i < rho.size(); ++i) rho[i] = static_cast<std::uint8_t>(3 * i + 1);
  PolyMatrix normal, transposed;
  generate_matrix(normal, rho, false);
  generate_matrix(transposed, rho, true);
  for (std::size_t i = 0; i < KYBER_K; ++i)
    for (std::size_t j = 0; j < KYBER_K; ++j) EXPECT_EQ(transposed[i][j], normal[j][i]) << i << "," << j;

  // The normal entry [0][1] comes from rho || 01 || 00, from the first 768 output bytes.
  std::array<std::uint8_t, SEED_BYTES + 2> input{};
  std::copy(rho.begin(), rho.end(), input.begin());
  input[SEED_BYTES] = 1;
  std::array<std::uint8_t, MATRIX_SAMPLE_BYTES> stream;
  sha3::shake128(input, stream);
  Poly expected{};
  ASSERT_EQ(reject_uniform(expected, 0, stream), KYBER_N);
  EXPECT_EQ(normal[0][1], expected);
  for (const auto& row : normal)
    for (const auto& entry : row)
      for (const auto c : entry.coeffs) ASSERT_TRUE(c >= 0 && c < KYBER_Q);
}

}  // namespace
}  // namespace qv::poly
