// Keccak-f[1600] on four states at once: the steps of the scalar permutation, with each
// 64-bit lane widened to a 256-bit word holding that lane of all four states. Only this
// file's functions use AVX2 (and, in one variant, AVX-512VL), through their target
// attributes; the rest of the build stays baseline x86-64.
#include <immintrin.h>

#include <array>
#include <utility>

#include "sha3/keccak_x4.hpp"
#include "utils/wipe.hpp"

#define QV_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

namespace qv::keccak::avx2 {

namespace {

// Rotation of every 64-bit lane by a constant; whole-byte rotations are one byte shuffle.
template <unsigned N>
QV_AVX2_INLINE __m256i rotl(__m256i v) noexcept {
  if constexpr (N == 0) {
    return v;
  } else if constexpr (N == 8) {
    const __m256i by_one_byte = _mm256_setr_epi8(7, 0, 1, 2, 3, 4, 5, 6, 15, 8, 9, 10, 11, 12, 13, 14,  //
                                                 7, 0, 1, 2, 3, 4, 5, 6, 15, 8, 9, 10, 11, 12, 13, 14);
    return _mm256_shuffle_epi8(v, by_one_byte);
  } else if constexpr (N == 56) {
    const __m256i back_one_byte = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8,  //
                                                   1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8);
    return _mm256_shuffle_epi8(v, back_one_byte);
  } else {
    return _mm256_or_si256(_mm256_slli_epi64(v, N), _mm256_srli_epi64(v, 64 - N));
  }
}

QV_AVX2_INLINE __m256i xor5(__m256i a, __m256i b, __m256i c, __m256i d, __m256i e) noexcept {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d)), e);
}

// The value theta adds to every lane of column x, from the five column parities.
template <std::size_t... X>
QV_AVX2_INLINE void theta_effect(const __m256i* a, __m256i* d, std::index_sequence<X...>) noexcept {
  __m256i c[5];
  ((c[X] = xor5(a[X], a[X + 5], a[X + 10], a[X + 15], a[X + 20])), ...);
  ((d[X] = _mm256_xor_si256(c[(X + 4) % 5], rotl<1>(c[(X + 1) % 5]))), ...);
}

// Row y of the next state: theta, rho and pi bring in its five lanes, chi mixes them. One row
// at a time keeps few words live, so the state stays in memory between rows rather than
// being shuffled around the register file.
template <std::size_t Y, std::size_t... X>
QV_AVX2_INLINE void next_row(const __m256i* a, const __m256i* d, __m256i* out, std::index_sequence<X...>) noexcept {
  __m256i b[5];
  ((b[X] = rotl<RHO[PI_SOURCE[5 * Y + X]]>(_mm256_xor_si256(a[PI_SOURCE[5 * Y + X]], d[PI_SOURCE[5 * Y + X] % 5]))),
   ...);
  // andnot(x, y) is ~x & y.
  ((out[5 * Y + X] = _mm256_xor_si256(b[X], _mm256_andnot_si256(b[(X + 1) % 5], b[(X + 2) % 5]))), ...);
}

template <std::size_t... Y>
QV_AVX2_INLINE void round(const __m256i* a, __m256i* out, std::uint64_t rc, std::index_sequence<Y...>) noexcept {
  __m256i d[5];
  theta_effect(a, d, std::make_index_sequence<5>{});
  (next_row<Y>(a, d, out, std::make_index_sequence<5>{}), ...);
  out[0] = _mm256_xor_si256(out[0], _mm256_set1_epi64x(static_cast<long long>(rc)));
}

// The 24 rounds, alternating between the state and the scratch words; 24 is even, so the
// last round writes the state.
QV_AVX2_INLINE void permute_rounds(StateX4& states) noexcept {
  constexpr auto kRows = std::make_index_sequence<5>{};
  auto* a = reinterpret_cast<__m256i*>(states.lanes.data());
  alignas(32) __m256i scratch[LANES];
  for (std::size_t r = 0; r < ROUNDS; r += 2) {
    round(a, scratch, ROUND_CONSTANTS[r], kRows);
    round(scratch, a, ROUND_CONSTANTS[r + 1], kRows);
  }
  wipe_bulk(scratch, sizeof(scratch));
}

}  // namespace

[[gnu::target("avx2")]] void permute_x4(StateX4& states) noexcept { permute_rounds(states); }

// The same source with AVX-512VL enabled: the compiler turns each shift pair into one
// rotation and xor/and-not chains into three-input logic, about 1.7 times as fast.
[[gnu::target("avx2,avx512f,avx512vl")]] void permute_x4_avx512(StateX4& states) noexcept { permute_rounds(states); }

}  // namespace qv::keccak::avx2
