// Lane arithmetic shared by the AVX2 kernels: sixteen coefficients per 256-bit word, each
// step the exact vector form of the scalar one in poly/reduce.hpp, so both paths give the
// same 16-bit values, not merely the same residues.
//
// Include only from the AVX2 kernel files: every function here carries the avx2 target.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "poly/params.hpp"
#include "poly/poly.hpp"

#define QV_AVX2 [[gnu::target("avx2,bmi,bmi2")]]
#define QV_AVX2_INLINE [[gnu::target("avx2,bmi,bmi2"), gnu::always_inline]] inline

namespace qv::poly::avx2::detail {

inline constexpr std::size_t LANES16 = 16;                 // coefficients per word
inline constexpr std::size_t WORDS = KYBER_N / LANES16;   // words per polynomial

// q^-1 * b mod 2^16, so that a Montgomery product by a constant b needs one low product.
constexpr std::int16_t times_q_inv(std::int16_t b) {
  const std::uint32_t product = std::uint32_t{static_cast<std::uint16_t>(b)} * static_cast<std::uint16_t>(Q_INV);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(product));
}

// Unaligned moves, which cost nothing on an aligned Poly: a Poly is declared 32-byte aligned,
// but not every Poly lies so. gcc at -O0 puts the temporary for a returned PolyVec 16 bytes
// off, where an aligned store faults.
QV_AVX2_INLINE __m256i load(const Poly& p, std::size_t word) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.coeffs.data()) + word);
}

QV_AVX2_INLINE void store(Poly& p, std::size_t word, __m256i v) noexcept {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.coeffs.data()) + word, v);
}

QV_AVX2_INLINE __m256i splat(std::int16_t v) noexcept { return _mm256_set1_epi16(v); }

// montgomery_reduce(a * b) in every lane, with b_q_inv = b * q^-1 mod 2^16 given: the low
// half of (a*b - t*q) is zero, so the result is the difference of the two high halves.
QV_AVX2_INLINE __m256i mont_mul(__m256i a, __m256i b, __m256i b_q_inv) noexcept {
  const __m256i t = _mm256_mullo_epi16(a, b_q_inv);
  return _mm256_sub_epi16(_mm256_mulhi_epi16(a, b), _mm256_mulhi_epi16(t, splat(KYBER_Q)));
}

// fqmul(a, b) for two variable operands.
QV_AVX2_INLINE __m256i fqmul(__m256i a, __m256i b) noexcept {
  const __m256i t = _mm256_mullo_epi16(_mm256_mullo_epi16(a, b), splat(Q_INV));
  return _mm256_sub_epi16(_mm256_mulhi_epi16(a, b), _mm256_mulhi_epi16(t, splat(KYBER_Q)));
}

// barrett_reduce: (20158 a + 2^25) >> 26 is ((20158 a >> 16) + 2^9) >> 10, since the
// discarded low half cannot carry into the second shift.
QV_AVX2_INLINE __m256i barrett(__m256i a) noexcept {
  __m256i t = _mm256_mulhi_epi16(a, splat(static_cast<std::int16_t>(BARRETT_V)));
  t = _mm256_srai_epi16(_mm256_add_epi16(t, splat(1 << 9)), 10);
  return _mm256_sub_epi16(a, _mm256_mullo_epi16(t, splat(KYBER_Q)));
}

// Adds q to the negative lanes: -q..q-1 becomes 0..q-1.
QV_AVX2_INLINE __m256i add_q_if_negative(__m256i a) noexcept {
  return _mm256_add_epi16(a, _mm256_and_si256(_mm256_srai_epi16(a, 15), splat(KYBER_Q)));
}

// Sixteen 12-bit values from the 24 bytes at p, little-endian pairs as in the packed form.
// Reads exactly bytes p..p+23: the upper half is loaded from p + 8.
QV_AVX2_INLINE __m256i unpack12(const std::uint8_t* p) noexcept {
  const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 8), reinterpret_cast<const __m128i*>(p));
  // Value 2i sits in bytes 3i, 3i+1 (low 12 bits), value 2i+1 in bytes 3i+1, 3i+2 (high 12).
  const __m256i pick = _mm256_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11,  //
                                        4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11, 12, 13, 14, 14, 15);
  const __m256i words = _mm256_shuffle_epi8(bytes, pick);
  const __m256i even = _mm256_and_si256(words, splat(0x0FFF));
  const __m256i odd = _mm256_srli_epi16(words, 4);
  return _mm256_blend_epi16(even, odd, 0xAA);
}

}  // namespace qv::poly::avx2::detail
