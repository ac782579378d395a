// Plain modular arithmetic for checking the 16-bit lazy-reduction code: exact residues in
// 0..q-1 with 64-bit products and the % operator, written from the ring's definition.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "poly/poly.hpp"

namespace qv::poly::reference {

inline constexpr std::int64_t Q = KYBER_Q;

constexpr std::int64_t mod_q(std::int64_t x) { return ((x % Q) + Q) % Q; }

constexpr std::int64_t pow_mod(std::int64_t base, unsigned exponent) {
  std::int64_t result = 1;
  base = mod_q(base);
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1u) result = result * base % Q;
    base = base * base % Q;
  }
  return result;
}

constexpr unsigned reverse_bits7(unsigned i) {
  unsigned r = 0;
  for (unsigned b = 0; b < 7; ++b)
    if (i & (1u << b)) r |= 64u >> b;
  return r;
}

using Residues = std::array<std::int64_t, KYBER_N>;

inline Residues residues(const Poly& p) {
  Residues r;
  for (std::size_t i = 0; i < KYBER_N; ++i) r[i] = mod_q(p[i]);
  return r;
}

// The NTT domain as the base multiplication reads it: pair p is the residue of a modulo
// X^2 - gamma_p with gamma_p = +-17^(brv7(64 + p/2)), the sign alternating from +.
inline Residues ntt(const Residues& a) {
  Residues out{};
  for (std::size_t p = 0; p < KYBER_N / 2; ++p) {
    std::int64_t gamma = pow_mod(17, reverse_bits7(static_cast<unsigned>(64 + p / 2)));
    if (p % 2 == 1) gamma = mod_q(-gamma);
    std::int64_t power = 1;  // gamma^(j/2)
    for (std::size_t j = 0; j < KYBER_N; j += 2) {
      out[2 * p] = (out[2 * p] + a[j] * power) % Q;
      out[2 * p + 1] = (out[2 * p + 1] + a[j + 1] * power) % Q;
      power = power * gamma % Q;
    }
  }
  return out;
}

// a * b in Z_q[X]/(X^256 + 1).
inline Residues negacyclic_product(const Residues& a, const Residues& b) {
  Residues out{};
  for (std::size_t i = 0; i < KYBER_N; ++i) {
    for (std::size_t j = 0; j < KYBER_N; ++j) {
      const std::int64_t term = a[i] * b[j] % Q;
      const std::size_t k = i + j;
      if (k < KYBER_N)
        out[k] = (out[k] + term) % Q;
      else
        out[k - KYBER_N] = mod_q(out[k - KYBER_N] - term);
    }
  }
  return out;
}

inline Residues scaled(Residues a, std::int64_t factor) {
  for (auto& x : a) x = mod_q(x * factor);
  return a;
}

inline Poly random_poly(std::mt19937& rng, int low, int high) {
  std::uniform_int_distribution<int> dist(low, high);
  Poly p;
  for (auto& c : p.coeffs) c = static_cast<std::int16_t>(dist(rng));
  return p;
}

inline Poly constant_poly(std::int16_t value) {
  Poly p;
  p.coeffs.fill(value);
  return p;
}

}  // namespace qv::poly::reference
