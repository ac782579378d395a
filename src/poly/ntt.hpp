// Number-theoretic transform and NTT-domain arithmetic (lazy reduction on 16-bit lanes).
// Each operation runs the AVX2 kernel where the CPU has it, else the portable one
// (poly/kernels.hpp); both give the same values.
#pragma once

#include <array>
#include <cstdint>

#include "poly/poly.hpp"

namespace qv::poly {

namespace detail {

constexpr unsigned bit_reverse7(unsigned i) {
  unsigned r = 0;
  for (unsigned b = 0; b < 7; ++b) r |= ((i >> b) & 1u) << (6 - b);
  return r;
}

// zetas[i] = 2^16 * 17^brv7(i) mod q, centred in -1664..1664.
constexpr std::array<std::int16_t, 128> make_zetas() {
  std::array<std::int16_t, 128> table{};
  for (unsigned i = 0; i < 128; ++i) {
    std::int64_t v = 65536 % KYBER_Q;
    for (unsigned e = 0; e < bit_reverse7(i); ++e) v = v * 17 % KYBER_Q;
    if (v > KYBER_Q / 2) v -= KYBER_Q;
    table[i] = static_cast<std::int16_t>(v);
  }
  return table;
}

}  // namespace detail

inline constexpr std::array<std::int16_t, 128> zetas = detail::make_zetas();
static_assert(zetas[1] == -758 && zetas[2] == -359 && zetas[64] == -1103 && zetas[127] == 1628);

// Forward transform of each position; inputs within +-3328, outputs within +-26624, unreduced.
void ntt(Poly& r) noexcept;
void polyvec_ntt(PolyVec& v) noexcept;

// Inverse transform times 2^16; inputs within +-16383, outputs inside (-q, q).
void inverse_ntt(Poly& r) noexcept;

// out = sum over i of a[i] o b[i] in the NTT domain, carrying 2^-16, unreduced.
void polyvec_basemul_acc(Poly& out, const PolyVec& a, const PolyVec& b) noexcept;

void poly_tomont(Poly& r) noexcept;
void poly_add(Poly& r, const Poly& a, const Poly& b) noexcept;
void poly_sub(Poly& r, const Poly& a, const Poly& b) noexcept;
void poly_reduce(Poly& r) noexcept;
void polyvec_reduce(PolyVec& v) noexcept;

}  // namespace qv::poly
