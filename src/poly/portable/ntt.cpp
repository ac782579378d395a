// The transforms, the base product and the coefficient-wise steps in plain C++: the reference
// the AVX2 kernels (src/poly/avx2/arith.cpp) are checked against.
#include <cstddef>
#include <cstdint>

#include "poly/kernels.hpp"
#include "poly/ntt.hpp"
#include "poly/reduce.hpp"

namespace qv::poly::portable {

namespace {

// One pair of a base product modulo X^2 - zeta.
inline void basemul_pair(std::int16_t* r, const std::int16_t* a, const std::int16_t* b, std::int16_t zeta) noexcept {
  // With X^2 = zeta, the constant term is a1 b1 zeta + a0 b0; each fqmul result lies in (-q, q)
  // and the sum stays unreduced.
  r[0] = static_cast<std::int16_t>(fqmul(fqmul(a[1], b[1]), zeta) + fqmul(a[0], b[0]));
  r[1] = static_cast<std::int16_t>(fqmul(a[0], b[1]) + fqmul(a[1], b[0]));
}

// Each group of four coefficients holds two pairs: group i uses zetas[64 + i] for the first pair
// and its negation for the second, so coefficients 0 to 3 use zetas[64].
void poly_basemul(Poly& r, const Poly& a, const Poly& b) noexcept {
  for (std::size_t i = 0; i < KYBER_N / 4; ++i) {
    const std::int16_t zeta = zetas[64 + i];
    basemul_pair(&r[4 * i], &a[4 * i], &b[4 * i], zeta);
    basemul_pair(&r[4 * i + 2], &a[4 * i + 2], &b[4 * i + 2], static_cast<std::int16_t>(-zeta));
  }
}

}  // namespace

// Layers len = 128, 64, ..., 2 take 1, 2, ..., 64 zetas, so k walks zetas[1] to zetas[127];
// nothing is reduced between layers.
void ntt(Poly& r) noexcept {
  std::size_t k = 1;
  for (std::size_t len = 128; len >= 2; len >>= 1) {
    for (std::size_t start = 0; start < KYBER_N; start += 2 * len) {
      const std::int16_t zeta = zetas[k++];
      for (std::size_t j = start; j < start + len; ++j) {
        const std::int16_t t = fqmul(zeta, r[j + len]);
        // Comes first because it needs the old r[j].
        r[j + len] = static_cast<std::int16_t>(r[j] - t);
        r[j] = static_cast<std::int16_t>(r[j] + t);
      }
    }
  }
}

void inverse_ntt(Poly& r) noexcept {
  // The same zetas in reverse, zetas[127] down to zetas[1].
  std::size_t k = 127;
  for (std::size_t len = 2; len <= 128; len <<= 1) {
    for (std::size_t start = 0; start < KYBER_N; start += 2 * len) {
      const std::int16_t zeta = zetas[k--];
      for (std::size_t j = start; j < start + len; ++j) {
        const std::int16_t t = r[j];
        // Sums are Barrett-reduced at every layer so they cannot grow; differences go through
        // fqmul instead.
        r[j] = barrett_reduce(static_cast<std::int16_t>(t + r[j + len]));
        r[j + len] = fqmul(zeta, static_cast<std::int16_t>(r[j + len] - t));
      }
    }
  }
  for (std::int16_t& c : r.coeffs) c = fqmul(c, INV_NTT_FACTOR);
}

void basemul_acc(Poly& out, const PolyVec& a, const PolyVec& b) noexcept {
  // Products are summed unreduced; out is written once, after the last one.
  Poly acc{};
  Poly product;
  for (std::size_t i = 0; i < KYBER_K; ++i) {
    poly_basemul(product, a[i], b[i]);
    add(acc, acc, product);
  }
  out = acc;
}

void tomont(Poly& r) noexcept {
  for (std::int16_t& c : r.coeffs) c = fqmul(c, TO_MONT_FACTOR);
}

void reduce(Poly& r) noexcept {
  for (std::int16_t& c : r.coeffs) c = barrett_reduce(c);
}

void add(Poly& r, const Poly& a, const Poly& b) noexcept {
  for (std::size_t i = 0; i < KYBER_N; ++i) r[i] = static_cast<std::int16_t>(a[i] + b[i]);
}

void sub(Poly& r, const Poly& a, const Poly& b) noexcept {
  for (std::size_t i = 0; i < KYBER_N; ++i) r[i] = static_cast<std::int16_t>(a[i] - b[i]);
}

}  // namespace qv::poly::portable
