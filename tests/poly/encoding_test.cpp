// Packing, compression and the message codec, against the bit-stream layout read back by
// a plain bit reader and against exact integer rounding.
#include "poly/encoding.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "reference.hpp"

namespace qv::poly {
namespace {

namespace ref = reference;

// Value i of a d-bit stream: bit k of value i is stream bit d*i + k, bit n%8 of byte n/8.
unsigned stream_value(std::span<const std::uint8_t> bytes, unsigned d, std::size_t i) {
  unsigned value = 0;
  for (unsigned k = 0; k < d; ++k) {
    const std::size_t n = d * i + k;
    // For d = 12 and i = 263 (KYBER_N + 7), the value starts at stream bit 3156, which is byte
    // 394, bit 4.
    value |= ((bytes[n / 8] >> (n % 8)) & 1u) << k;
  }
  return value;
}

// The d-bit stream of 256 values, written bit by bit.
std::vector<std::uint8_t> stream_of(const std::vector<unsigned>& values, unsigned d) {
  // Sized for exactly 256 values: 256·d bits make 32·d bytes, 320 for d = 10 and 128 for d = 4.
  std::vector<std::uint8_t> bytes(32 * d, 0);
  for (std::size_t i = 0; i < values.size(); ++i)
    for (unsigned k = 0; k < d; ++k) {
      const std::size_t n = d * i + k;
      bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | (((values[i] >> k) & 1u) << (n % 8)));
    }
  return bytes;
}

// round(2^d * (x mod q) / q) mod 2^d, by exact integer arithmetic.
unsigned rounded_compress(std::int64_t x, unsigned d) {
  const std::int64_t r = ref::mod_q(x);
  // Doubling the numerator and adding q rounds halves up. For d = 4, x = 105 gives 105·16·2 + 3329
  // = 6689 ≥ 6658, hence 1, while 104 gives 6657, hence 0. The mask folds 2^d back to 0, as for x
  // = 3328.
  return static_cast<unsigned>(((r << d) * 2 + ref::Q) / (2 * ref::Q)) & ((1u << d) - 1);
}

std::vector<std::uint8_t> compress(const Poly& p, unsigned d) {
  // The 0xEE fill makes any byte that compress_poly leaves unwritten visible, and the all-zero
  // check in KnownValues relies on it.
  std::vector<std::uint8_t> out(compressed_poly_bytes(d), 0xEE);
  // Any d other than KYBER_DU takes the KYBER_DV instantiation.
  if (d == KYBER_DU)
    compress_poly<KYBER_DU>(p, std::span<std::uint8_t, POLY_COMPRESSED_DU_BYTES>(out.data(), out.size()));
  else
    compress_poly<KYBER_DV>(p, std::span<std::uint8_t, POLY_COMPRESSED_DV_BYTES>(out.data(), out.size()));
  return out;
}

std::optional<Poly> decompress(std::span<const std::uint8_t> bytes, unsigned d) {
  // The result is empty when the view is too short for d.
  return d == KYBER_DU ? decompress_poly<KYBER_DU>(bytes) : decompress_poly<KYBER_DV>(bytes);
}

TEST(Packing, TwelveBitValues) {
  struct Case {
    std::int16_t in;
    unsigned out;
  };
  // Negative inputs gain q (−1 → 3328 = 0xD00, −3329 → 0), while non-negative ones pass unchanged,
  // even 4095.
  const Case cases[] = {{-1, 0xD00}, {3328, 0xD00}, {-1665, 1664}, {1665, 1665}, {-3329, 0}, {0, 0}, {4095, 0xFFF}};
  for (const Case& c : cases) {
    PolyVec v{};
    v[1][7] = c.in;  // the second of a pair, in the middle polynomial
    std::array<std::uint8_t, POLYVEC_BYTES> bytes;
    polyvec_to_bytes(v, bytes);
    // Stream value KYBER_N + 7 is coefficient 7 of polynomial 1, and decoding hands back exactly
    // the packed value.
    EXPECT_EQ(stream_value(bytes, 12, KYBER_N + 7), c.out) << c.in;
    EXPECT_EQ(polyvec_from_bytes(bytes)[1][7], static_cast<std::int16_t>(c.out)) << c.in;
  }

  PolyVec v{};
  v[0][0] = 0xABC;
  v[0][1] = 0x123;
  std::array<std::uint8_t, POLYVEC_BYTES> bytes;
  polyvec_to_bytes(v, bytes);
  // Two 12-bit values share three bytes: the low byte of 0xABC, then its top nibble A under the
  // low nibble 3 of 0x123, then 0x12.
  EXPECT_EQ(bytes[0], 0xBC);
  EXPECT_EQ(bytes[1], 0x3A);
  EXPECT_EQ(bytes[2], 0x12);
}

TEST(Packing, DecodingNeverComparesWithQ) {
  std::array<std::uint8_t, POLYVEC_BYTES> ff;
  ff.fill(0xFF);
  for (const Poly& p : polyvec_from_bytes(ff))
    for (const auto c : p.coeffs) ASSERT_EQ(c, 4095);

  std::array<std::uint8_t, POLYVEC_BYTES> bytes{};
  // Polynomial 2 starts at byte 768 (384 bytes each), and bytes 3..5 hold its coefficients 2 and
  // 3: 0x01 | 0xD << 8 = 3329, and 0xD0 << 4 = 3328.
  bytes[768 + 3] = 0x01;
  bytes[768 + 4] = 0x0D;
  bytes[768 + 5] = 0xD0;
  const PolyVec v = polyvec_from_bytes(bytes);
  EXPECT_EQ(v[2][2], 3329);
  EXPECT_EQ(v[2][3], 3328);
}

TEST(Packing, RoundTripGivesTheCanonicalRepresentative) {
  std::mt19937 rng(3);
  PolyVec v;
  // Inputs span −3329..3328, so both signs are packed, and decoding must return the residue in
  // 0..3328.
  for (auto& p : v) p = ref::random_poly(rng, -3329, 3328);
  std::array<std::uint8_t, POLYVEC_BYTES> bytes;
  polyvec_to_bytes(v, bytes);
  const PolyVec back = polyvec_from_bytes(bytes);
  for (std::size_t i = 0; i < KYBER_K; ++i)
    for (std::size_t j = 0; j < KYBER_N; ++j) ASSERT_EQ(back[i][j], ref::mod_q(v[i][j]));
}

TEST(Compression, KnownValues) {
  struct Case {
    unsigned d;
    std::int16_t x;
    unsigned c;
  };
  // At d = 10, 1664 and 1665 both round to 512, and −1 behaves like 3328 and wraps to 0. At d = 4,
  // the step from 0 to 1 lies between 104 and 105.
  const Case cases[] = {{10, 0, 0},    {10, 1, 0},  {10, 2, 1},  {10, 1664, 512}, {10, 1665, 512}, {10, 3327, 1023},
                        {10, 3328, 0}, {10, -1, 0}, {4, 104, 0}, {4, 105, 1},     {4, 1664, 8},    {4, 3328, 0}};
  for (const Case& c : cases) {
    Poly p{};
    p[1] = c.x;
    EXPECT_EQ(stream_value(compress(p, c.d), c.d, 1), c.c) << "d=" << c.d << " x=" << c.x;
  }
  for (const unsigned d : {KYBER_DU, KYBER_DV}) EXPECT_EQ(compress(Poly{}, d), std::vector<std::uint8_t>(32 * d, 0));
}

// Every 16-bit coefficient, at both widths: exact rounding, and decompression lands within
// the rounding error of the original.
TEST(Compression, EverySixteenBitCoefficient) {
  for (const unsigned d : {KYBER_DU, KYBER_DV}) {
    // The tolerances are about q/2^(d+1): 3329/2048 ≈ 1.6 allows 2 for d = 10, and 3329/32 ≈ 104
    // for d = 4.
    const std::int64_t tolerance = d == KYBER_DU ? 2 : 104;
    // 256 polynomials of 256 consecutive values cover all 65536 int16 coefficients.
    for (int base = -32768; base <= 32767; base += static_cast<int>(KYBER_N)) {
      Poly p;
      for (std::size_t i = 0; i < KYBER_N; ++i) p[i] = static_cast<std::int16_t>(base + static_cast<int>(i));
      const auto bytes = compress(p, d);
      const Poly back = *decompress(bytes, d);
      for (std::size_t i = 0; i < KYBER_N; ++i) {
        ASSERT_EQ(stream_value(bytes, d, i), rounded_compress(p[i], d)) << "d=" << d << " x=" << p[i];
        const std::int64_t distance = ref::mod_q(back[i] - p[i]);
        // Distance is measured around the circle mod q, so 3328 and 0 are 1 apart.
        ASSERT_LE(std::min(distance, ref::Q - distance), tolerance) << "d=" << d << " x=" << p[i];
      }
    }
  }
}

TEST(Decompression, KnownValuesAndEveryCodeRoundTrips) {
  struct Case {
    unsigned d, c;
    std::int16_t x;
  };
  // Decompression is round(c·q/2^d) with halves rounding up: 512·3329/1024 = 1664.5 gives 1665,
  // and 1023 gives 3325.75 → 3326.
  const Case cases[] = {{10, 0, 0},  {10, 1, 3},   {10, 512, 1665}, {10, 1023, 3326},
                        {4, 1, 208}, {4, 8, 1665}, {4, 15, 3121}};
  for (const Case& c : cases) {
    std::vector<unsigned> values(KYBER_N, 0);
    values[0] = c.c;
    EXPECT_EQ((*decompress(stream_of(values, c.d), c.d))[0], c.x) << "d=" << c.d << " c=" << c.c;
  }

  // The documented streams: 10-bit 1, 2, 3, 1023 and 4-bit 1, 2, 15, 0.
  std::vector<unsigned> du_values(KYBER_N, 0), dv_values(KYBER_N, 0);
  const unsigned du_head[] = {1, 2, 3, 1023}, dv_head[] = {1, 2, 15, 0};
  std::copy(std::begin(du_head), std::end(du_head), du_values.begin());
  std::copy(std::begin(dv_head), std::end(dv_head), dv_values.begin());
  const auto du_stream = stream_of(du_values, KYBER_DU), dv_stream = stream_of(dv_values, KYBER_DV);
  // Value 1 fills byte 0. Value 2 at bit 10 sets byte 1 bit 3 (0x08), and 3 at bit 20 gives 0x30.
  // 1023 at bit 30 covers bits 6–7 of byte 3 and all of byte 4. At d = 4, 1 and 2 pack as 0x21.
  EXPECT_EQ(std::vector(du_stream.begin(), du_stream.begin() + 5),
            (std::vector<std::uint8_t>{0x01, 0x08, 0x30, 0xC0, 0xFF}));
  EXPECT_EQ(std::vector(dv_stream.begin(), dv_stream.begin() + 2), (std::vector<std::uint8_t>{0x21, 0x0F}));

  // compress(decompress(c)) = c for every code c, in passes that put each code somewhere.
  for (const unsigned d : {KYBER_DU, KYBER_DV}) {
    // At d = 10, four passes give codes 0..1023 once each. At d = 4, one pass repeats codes 0..15
    // sixteen times.
    for (unsigned pass = 0; pass * KYBER_N < (1u << d) || pass == 0; ++pass) {
      std::vector<unsigned> values(KYBER_N);
      for (std::size_t i = 0; i < KYBER_N; ++i) values[i] = static_cast<unsigned>(pass * KYBER_N + i) % (1u << d);
      const auto bytes = stream_of(values, d);
      EXPECT_EQ(compress(*decompress(bytes, d), d), bytes) << "d=" << d << " pass " << pass;
    }
  }
}

TEST(Decompression, LengthOfTheView) {
  std::vector<std::uint8_t> bytes(129);
  // The non-zero filler would show if byte 128 were read, so the 129-byte view must decode the
  // same as the 128-byte one.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
  const std::span<const std::uint8_t> view(bytes);
  EXPECT_FALSE(decompress(view.first(127), KYBER_DV).has_value());
  ASSERT_TRUE(decompress(view.first(128), KYBER_DV).has_value());
  EXPECT_EQ(*decompress(view.first(129), KYBER_DV), *decompress(view.first(128), KYBER_DV));
  // The KYBER_DU width needs all 320 bytes, so 319 is refused.
  EXPECT_FALSE(decompress(std::vector<std::uint8_t>(319), KYBER_DU).has_value());
  EXPECT_TRUE(decompress(std::vector<std::uint8_t>(320), KYBER_DU).has_value());
  EXPECT_EQ(DECOMPRESS_ERROR_TEXT, "Insufficient data for polynomial decompression");
}

TEST(Message, FromBytes) {
  std::array<std::uint8_t, MESSAGE_BYTES> m{};
  m[0] = 0x05;
  Poly want{};
  // 0x05 sets bits 0 and 2, so coefficients 0 and 2 take 1665, and the rest stay 0.
  want[0] = want[2] = 1665;
  EXPECT_EQ(poly_from_message(m), want);

  std::mt19937 rng(5);
  for (auto& b : m) b = static_cast<std::uint8_t>(rng());
  std::array<std::uint8_t, MESSAGE_BYTES> back;
  poly_to_message(poly_from_message(m), back);
  EXPECT_EQ(back, m);
}

TEST(Message, ToBytesDecidesEachBitByDistanceToHalfQ) {
  const auto bit_of = [](std::int16_t x) {
    Poly p{};
    p[9] = x;  // bit 1 of byte 1
    std::array<std::uint8_t, MESSAGE_BYTES> m;
    poly_to_message(p, m);
    return (m[1] >> 1) & 1;
  };
  // A bit is 1 when x mod q lies in 833..2496: q/4 ≈ 832.25 and 3q/4 ≈ 2496.75 mark the edges, so
  // −1664 ≡ 1665 reads as 1.
  const std::pair<std::int16_t, int> cases[] = {{832, 0}, {833, 1}, {2496, 1}, {2497, 0}, {-1, 0}, {-1664, 1}};
  for (const auto& [x, bit] : cases) EXPECT_EQ(bit_of(x), bit) << x;
  // Sweeps every x from −16645 (−5q) up to 32767.
  for (int x = -16645; x <= 32767; ++x) {
    const std::int64_t r = ref::mod_q(x);
    ASSERT_EQ(bit_of(static_cast<std::int16_t>(x)), r >= 833 && r <= 2496 ? 1 : 0) << x;
  }
}

}  // namespace
}  // namespace qv::poly
