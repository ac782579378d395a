// Reductions, the zetas table, the transforms and the base product, checked against plain
// modular arithmetic (reference.hpp) rather than against the code's own steps.
#include <gtest/gtest.h>

#include <random>

#include "poly/ntt.hpp"
#include "poly/reduce.hpp"
#include "reference.hpp"

namespace qv::poly {
namespace {

namespace ref = reference;

// barrett_reduce keeps a's residue mod q within −1665..1665 (32767 = 9·3329 + 2806, and 2806 −
// 3329 = −523), while montgomery_reduce scales by 2^-16 mod q, so 65536 maps to 1.
TEST(Reduce, KnownValues) {
  struct Case {
    const char* what;
    std::int32_t got;
    std::int32_t want;
  };
  // fqmul(a, b) gives a·b·2^-16 mod q: 2285 is 2^16 mod q, so fqmul(5, 2285) returns 5, and 1353 =
  // 2285² mod q comes back as 2285 − 3329 = −1044.
  const Case cases[] = {
      {"barrett 3329", barrett_reduce(3329), 0},
      {"barrett -3329", barrett_reduce(-3329), 0},
      {"barrett 1664", barrett_reduce(1664), 1664},
      {"barrett 1665", barrett_reduce(1665), -1664},
      {"barrett -1665", barrett_reduce(-1665), 1664},
      {"barrett 11652", barrett_reduce(11652), 1665},
      {"barrett -11652", barrett_reduce(-11652), -1665},
      {"barrett 32767", barrett_reduce(32767), -523},
      {"barrett -32768", barrett_reduce(-32768), 522},
      {"montgomery 0", montgomery_reduce(0), 0},
      {"montgomery 65536", montgomery_reduce(65536), 1},
      {"montgomery -65536", montgomery_reduce(-65536), -1},
      {"fqmul 1 1353", fqmul(1, TO_MONT_FACTOR), -1044},
      {"fqmul 1 1441", fqmul(1, INV_NTT_FACTOR), 512},
      {"fqmul 5 2285", fqmul(5, 2285), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Reduce, BarrettOverEverySixteenBitInput) {
  int extremes = 0;
  for (int a = -32768; a <= 32767; ++a) {
    const int r = barrett_reduce(static_cast<std::int16_t>(a));
    ASSERT_EQ(ref::mod_q(r), ref::mod_q(a)) << a;
    ASSERT_LE(std::abs(r), 1665) << a;
    if (std::abs(r) == 1665) {
      ++extremes;
      // Only 11652 + 3329k (k = 0..6) and their negatives reach the edge.
      const int k = (std::abs(a) - 11652) / 3329;
      // The division recovers k only for inputs on the progression, so any other a fails the
      // equality. k = 6 reaches 31626 and k = 7 would be 34955, past int16, so seven inputs of
      // each sign hit the edge, and each keeps a's sign.
      ASSERT_TRUE(std::abs(a) == 11652 + 3329 * k && k <= 6 && (r > 0) == (a > 0)) << a;
    }
  }
  EXPECT_EQ(extremes, 14);
}

TEST(Reduce, MontgomeryAcrossItsInputRange) {
  constexpr std::int32_t kBound = 32768 * 3329;  // 2^15 q
  const auto check = [](std::int32_t a) {
    const std::int32_t r = montgomery_reduce(a);
    ASSERT_LT(std::abs(r), 3329) << a;
    ASSERT_EQ(ref::mod_q(std::int64_t{r} * 65536), ref::mod_q(a)) << a;
  };
  // The stride samples about 21,900 points across the half-open range −2^15·q..2^15·q. The list
  // below adds the ends and the values next to zero, which the stride may miss.
  for (std::int32_t a = -kBound; a < kBound; a += 9973) check(a);
  for (const std::int32_t a : {-kBound, -kBound + 1, -1, 1, kBound - 1}) check(a);
}

TEST(Reduce, TomontOverEverySixteenBitInput) {
  // Only coefficient 0 is read: poly_tomont must multiply by 2^16 mod q and return a magnitude
  // below q for every int16 input.
  for (int x = -32768; x <= 32767; ++x) {
    Poly p = ref::constant_poly(static_cast<std::int16_t>(x));
    poly_tomont(p);
    ASSERT_LT(std::abs(p[0]), 3329) << x;
    ASSERT_EQ(ref::mod_q(p[0]), ref::mod_q(std::int64_t{x} * 65536)) << x;
  }
}

TEST(Reduce, DivQIsFloorDivisionOverItsWholeDomain) {
  // Exhaustive over the 2^22 = 4,194,304 inputs the test takes as div_q's domain.
  for (std::uint32_t n = 0; n < (1u << 22); ++n) ASSERT_EQ(div_q(n), n / 3329u) << n;
}

TEST(Zetas, FollowTheRule) {
  for (unsigned i = 0; i < 128; ++i) {
    // Entry i is 2^16·17^rev7(i) mod q, moved into −1664..1664. For i = 0 that is 65536 mod 3329 =
    // 2285, hence −1044.
    std::int64_t want = ref::mod_q(65536 * ref::pow_mod(17, ref::reverse_bits7(i)));
    if (want > 1664) want -= 3329;
    EXPECT_EQ(zetas[i], want) << i;
    // Entries after the first must also lie in the narrower band −1659..1653.
    if (i > 0) {
      EXPECT_TRUE(zetas[i] >= -1659 && zetas[i] <= 1653) << i;
    }
  }
  const std::int16_t first[] = {-1044, -758, -359, -1517, 1493, 1422, 287, 202};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(zetas[i], first[i]) << i;
  EXPECT_EQ(zetas[64], -1103);
  EXPECT_EQ(zetas[127], 1628);
}

PolyVec in_position0(const Poly& p) {
  PolyVec v{};
  v[0] = p;
  return v;
}

// Runs one polynomial through polyvec_ntt by putting it at index 0 of an otherwise zero vector and
// reading index 0 back.
Poly forward(const Poly& p) {
  PolyVec v = in_position0(p);
  polyvec_ntt(v);
  return v[0];
}

TEST(Ntt, SmallPolynomials) {
  Poly one{}, x{}, alternating{};
  one[0] = 1;
  x[1] = 1;
  for (std::size_t i = 0; i < KYBER_N; i += 2) alternating[i] = 1;

  // The transform output comes in 128 coefficient pairs: the constant 1 becomes (1, 0) in every
  // pair, and x becomes (0, 1).
  const Poly one_hat = forward(one);
  const Poly x_hat = forward(x);
  for (std::size_t i = 0; i < KYBER_N; ++i) {
    EXPECT_EQ(one_hat[i], i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(x_hat[i], i % 2 == 1 ? 1 : 0) << i;
  }

  // alternating equals one_hat, so inverting it gives the constant 1 carrying the 2^16 factor,
  // 2285 − 3329.
  Poly back = alternating;
  inverse_ntt(back);
  Poly expected{};
  expected[0] = -1044;  // 2^16 mod q
  EXPECT_EQ(back, expected);

  Poly zero{};
  inverse_ntt(zero);
  EXPECT_EQ(zero, Poly{});

  PolyVec a = in_position0(one_hat);
  Poly product;
  // Only index 0 is non-zero, so the sum is a single base product. (1, 0)·(1, 0) is (1, 0) in each
  // pair, scaled by 2^-16 ≡ 169, since 2285·169 = 116·3329 + 1.
  polyvec_basemul_acc(product, a, a);
  for (std::size_t i = 0; i < KYBER_N; ++i) EXPECT_EQ(product[i], i % 2 == 0 ? 169 : 0) << i;  // 2^-16 mod q
}

// The forward transform at the edges of its input range, and the inverse transform at the
// edges of its own, against the reference evaluation.
TEST(Ntt, MatchesTheReferenceAtTheEdgesOfItsRanges) {
  std::mt19937 rng(1);
  Poly mixed_signs_max;
  for (std::size_t i = 0; i < KYBER_N; ++i) mixed_signs_max[i] = static_cast<std::int16_t>(i % 3 == 0 ? -3328 : 3328);
  const Poly inputs[] = {ref::constant_poly(3328), ref::constant_poly(-3328), mixed_signs_max,
                         ref::random_poly(rng, -3328, 3328)};
  for (const Poly& a : inputs) {
    const Poly a_hat = forward(a);
    // For coefficients of magnitude at most 3328, the outputs stay within 8·3328 = 26624 and agree
    // mod q with the reference.
    for (std::size_t i = 0; i < KYBER_N; ++i) ASSERT_LE(std::abs(a_hat[i]), 26624) << i;
    EXPECT_EQ(ref::residues(a_hat), ref::ntt(ref::residues(a)));
  }

  const Poly transformed[] = {ref::constant_poly(16383), ref::constant_poly(-16383),
                              ref::random_poly(rng, -16383, 16383)};
  for (const Poly& x : transformed) {
    Poly back = x;
    inverse_ntt(back);
    // Inputs up to ±16383 must come back with a magnitude below q.
    for (std::size_t i = 0; i < KYBER_N; ++i) ASSERT_LT(std::abs(back[i]), 3329) << i;
    // inverse_ntt leaves the factor 2^16 on its result.
    EXPECT_EQ(ref::ntt(ref::residues(back)), ref::scaled(ref::residues(x), 65536));
  }
}

// inverse_ntt(sum of base products of the reduced transforms) is the sum of the ring
// products, with all three positions in use.
TEST(Ntt, BaseProductComposesToTheRingProduct) {
  std::mt19937 rng(2);
  struct Case {
    const char* what;
    int a_low, a_high, b_low, b_high;
  };
  // The first case pairs operands in 0..3328 with small noise in −2..2. The second pushes both
  // operands to ±3328.
  const Case cases[] = {
      {"matrix entry times noise", 0, 3328, -2, 2},
      {"full range on both sides", -3328, 3328, -3328, 3328},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PolyVec a, b;
    for (std::size_t i = 0; i < KYBER_K; ++i) {
      a[i] = ref::random_poly(rng, c.a_low, c.a_high);
      b[i] = ref::random_poly(rng, c.b_low, c.b_high);
    }
    ref::Residues want{};
    for (std::size_t i = 0; i < KYBER_K; ++i) {
      const auto term = ref::negacyclic_product(ref::residues(a[i]), ref::residues(b[i]));
      for (std::size_t j = 0; j < KYBER_N; ++j) want[j] = (want[j] + term[j]) % ref::Q;
    }

    PolyVec a_hat = a, b_hat = b;
    polyvec_ntt(a_hat);
    // The transforms can reach 26624, so each vector is reduced before it is fed to the base
    // product.
    polyvec_reduce(a_hat);
    polyvec_ntt(b_hat);
    polyvec_reduce(b_hat);
    Poly product, swapped;
    polyvec_basemul_acc(product, a_hat, b_hat);
    polyvec_basemul_acc(swapped, b_hat, a_hat);
    // Swapping the operands must not change the accumulated result.
    EXPECT_EQ(product, swapped);
    for (std::size_t i = 0; i < KYBER_N; ++i) ASSERT_LE(std::abs(product[i]), 10608) << i;

    // basemul contributes 2^-16 and inverse_ntt contributes 2^16, so the two cancel and the result
    // is the plain ring product mod q.
    inverse_ntt(product);
    EXPECT_EQ(ref::residues(product), want);
  }
}

}  // namespace
}  // namespace qv::poly
