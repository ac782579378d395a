// The transforms, the base product and the coefficient-wise steps in AVX2. The transforms
// run the same butterflies on the same values as the portable code. Layers with len >= 16
// pair whole words; for len = 8, 4, 2 the two words of a 32-coefficient block are shuffled
// so that each butterfly pairs two lanes at the same place in two words, and shuffled back.
#include <array>
#include <cstddef>

#include "poly/avx2/common.hpp"
#include "poly/kernels.hpp"
#include "poly/ntt.hpp"

namespace qv::poly::avx2 {

namespace {

using namespace detail;

constexpr std::size_t kHalfWords = WORDS / 2;
constexpr std::size_t kPairs = WORDS / 2;

// A zeta for every lane (or one for all), with its q^-1 multiple.
struct Zeta {
  __m256i value, q_inv;
};

QV_AVX2_INLINE Zeta broadcast_zeta(std::size_t k) noexcept {
  return {splat(zetas[k]), splat(times_q_inv(zetas[k]))};
}

struct LaneZetas {
  alignas(32) std::array<std::int16_t, LANES16> value{};
  alignas(32) std::array<std::int16_t, LANES16> q_inv{};
};

// Lane l of pair p gets zetas[index(p, l)], for every pair.
template <class Index>
constexpr std::array<LaneZetas, kPairs> pair_zetas(Index index) {
  std::array<LaneZetas, kPairs> table{};
  for (std::size_t p = 0; p < kPairs; ++p) {
    for (std::size_t l = 0; l < LANES16; ++l) {
      table[p].value[l] = zetas[index(p, l)];
      table[p].q_inv[l] = times_q_inv(table[p].value[l]);
    }
  }
  return table;
}

// Where lane l of the shuffled words of pair p sits in the polynomial decides its block and
// so its zeta: layer len = 8 (block 2p + l / 8), len = 4 (4p + l / 4), len = 2 (8p + l / 2).
// The forward transform reads zetas[128 / len + block], the inverse zetas[256 / len - 1 - block].
constexpr auto kForward8 = pair_zetas([](std::size_t p, std::size_t l) { return 16 + 2 * p + l / 8; });
constexpr auto kForward4 = pair_zetas([](std::size_t p, std::size_t l) { return 32 + 4 * p + l / 4; });
constexpr auto kForward2 = pair_zetas([](std::size_t p, std::size_t l) { return 64 + 8 * p + l / 2; });
constexpr auto kInverse8 = pair_zetas([](std::size_t p, std::size_t l) { return 31 - (2 * p + l / 8); });
constexpr auto kInverse4 = pair_zetas([](std::size_t p, std::size_t l) { return 63 - (4 * p + l / 4); });
constexpr auto kInverse2 = pair_zetas([](std::size_t p, std::size_t l) { return 127 - (8 * p + l / 2); });

QV_AVX2_INLINE Zeta load_zeta(const LaneZetas& z) noexcept {
  return {_mm256_load_si256(reinterpret_cast<const __m256i*>(z.value.data())),
          _mm256_load_si256(reinterpret_cast<const __m256i*>(z.q_inv.data()))};
}

// Cooley-Tukey: t = zeta * b; (a, b) becomes (a + t, a - t).
QV_AVX2_INLINE void forward_butterfly(__m256i& a, __m256i& b, Zeta z) noexcept {
  const __m256i t = mont_mul(b, z.value, z.q_inv);
  b = _mm256_sub_epi16(a, t);
  a = _mm256_add_epi16(a, t);
}

// Gentleman-Sande: (a, b) becomes (barrett(a + b), zeta * (b - a)).
QV_AVX2_INLINE void inverse_butterfly(__m256i& a, __m256i& b, Zeta z) noexcept {
  const __m256i t = a;
  a = barrett(_mm256_add_epi16(t, b));
  b = mont_mul(_mm256_sub_epi16(b, t), z.value, z.q_inv);
}

// The three shuffles of a word pair (x, y); each is its own inverse. With x = a0..a15 and
// y = b0..b15 in natural order:
//   swap_halves:  x = a0-7 | b0-7,                 y = a8-15 | b8-15      (len 8 pairs)
//   swap_quads:   x = a0-3 a8-11 | b0-3 b8-11,     y = a4-7 a12-15 | ...  (len 4 pairs)
//   swap_pairs:   x = a0-1 a4-5 a8-9 a12-13 | ..., y = a2-3 a6-7 ...      (len 2 pairs)
// Lane l of x then meets lane l of y in the butterflies of that layer.
QV_AVX2_INLINE void swap_halves(__m256i& x, __m256i& y) noexcept {
  const __m256i t = _mm256_permute2x128_si256(x, y, 0x20);
  y = _mm256_permute2x128_si256(x, y, 0x31);
  x = t;
}

QV_AVX2_INLINE void swap_quads(__m256i& x, __m256i& y) noexcept {
  const __m256i t = _mm256_unpacklo_epi64(x, y);
  y = _mm256_unpackhi_epi64(x, y);
  x = t;
}

QV_AVX2_INLINE void swap_pairs(__m256i& x, __m256i& y) noexcept {
  const __m256i t = _mm256_blend_epi32(x, _mm256_slli_epi64(y, 32), 0xAA);
  y = _mm256_blend_epi32(_mm256_srli_epi64(x, 32), y, 0xAA);
  x = t;
}

// Layers len = 8, 4, 2 on the two words of pair p.
QV_AVX2_INLINE void forward_pair_layers(__m256i& x, __m256i& y, std::size_t p) noexcept {
  swap_halves(x, y);
  forward_butterfly(x, y, load_zeta(kForward8[p]));
  swap_quads(x, y);
  forward_butterfly(x, y, load_zeta(kForward4[p]));
  swap_pairs(x, y);
  forward_butterfly(x, y, load_zeta(kForward2[p]));
  swap_pairs(x, y);
  swap_quads(x, y);
  swap_halves(x, y);
}

QV_AVX2_INLINE void inverse_pair_layers(__m256i& x, __m256i& y, std::size_t p) noexcept {
  swap_halves(x, y);
  swap_quads(x, y);
  swap_pairs(x, y);
  inverse_butterfly(x, y, load_zeta(kInverse2[p]));
  swap_pairs(x, y);
  inverse_butterfly(x, y, load_zeta(kInverse4[p]));
  swap_quads(x, y);
  inverse_butterfly(x, y, load_zeta(kInverse8[p]));
  swap_halves(x, y);
}

// Layers len = 64, 32, 16 within half H (words 8H .. 8H + 7): len pairs word j with word
// j + len / 16, and block m of the layer (m = word / (2 len / 16)) reads
// zetas[128 / len + m] forward, zetas[256 / len - 1 - m] inverse. The loops are unrolled so
// that every index and zeta is a constant.
template <std::size_t H>
QV_AVX2_INLINE void forward_half(__m256i* w) noexcept {
#pragma GCC unroll 8
  for (std::size_t span = 4; span >= 1; span >>= 1) {
#pragma GCC unroll 8
    for (std::size_t start = 0; start < kHalfWords; start += 2 * span) {
      const std::size_t block = (kHalfWords * H + start) / (2 * span);
      const Zeta z = broadcast_zeta(kHalfWords / span + block);
#pragma GCC unroll 8
      for (std::size_t j = start; j < start + span; ++j) forward_butterfly(w[j], w[j + span], z);
    }
  }
#pragma GCC unroll 8
  for (std::size_t p = 0; p < kHalfWords / 2; ++p) forward_pair_layers(w[2 * p], w[2 * p + 1], kHalfWords / 2 * H + p);
}

template <std::size_t H>
QV_AVX2_INLINE void inverse_half(__m256i* w) noexcept {
#pragma GCC unroll 8
  for (std::size_t p = 0; p < kHalfWords / 2; ++p) inverse_pair_layers(w[2 * p], w[2 * p + 1], kHalfWords / 2 * H + p);
#pragma GCC unroll 8
  for (std::size_t span = 1; span <= 4; span <<= 1) {
#pragma GCC unroll 8
    for (std::size_t start = 0; start < kHalfWords; start += 2 * span) {
      const std::size_t block = (kHalfWords * H + start) / (2 * span);
      const Zeta z = broadcast_zeta(2 * kHalfWords / span - 1 - block);
#pragma GCC unroll 8
      for (std::size_t j = start; j < start + span; ++j) inverse_butterfly(w[j], w[j + span], z);
    }
  }
}

// The factor of each coefficient in the base product: +zeta for the first pair of a group of
// four, -zeta for the second, in odd lanes where the product a1 b1 sits.
constexpr std::array<std::int16_t, KYBER_N> make_basemul_zetas() {
  std::array<std::int16_t, KYBER_N> out{};
  for (std::size_t c = 0; c < KYBER_N; ++c) {
    const std::int16_t zeta = zetas[64 + c / 4];
    out[c] = (c % 4 < 2) ? zeta : static_cast<std::int16_t>(-zeta);
  }
  return out;
}
alignas(32) constexpr auto kBasemulZetas = make_basemul_zetas();
constexpr std::array<std::int16_t, KYBER_N> each_times_q_inv(const std::array<std::int16_t, KYBER_N>& table) {
  std::array<std::int16_t, KYBER_N> out{};
  for (std::size_t c = 0; c < KYBER_N; ++c) out[c] = times_q_inv(table[c]);
  return out;
}
alignas(32) constexpr auto kBasemulZetasQInv = each_times_q_inv(kBasemulZetas);

// Eight pair products of word i: even lanes a0 b0 + zeta a1 b1, odd lanes a0 b1 + a1 b0,
// each term a separate fqmul as in the portable code.
QV_AVX2_INLINE __m256i basemul_word(__m256i a, __m256i b, std::size_t i) noexcept {
  const __m256i swap_pairs = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,  //
                                              2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
  const __m256i straight = fqmul(a, b);                                   // a0 b0, a1 b1
  const __m256i crossed = fqmul(a, _mm256_shuffle_epi8(b, swap_pairs));  // a0 b1, a1 b0
  const __m256i zeta = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBasemulZetas.data()) + i);
  const __m256i zeta_q_inv = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBasemulZetasQInv.data()) + i);
  const __m256i twisted = mont_mul(straight, zeta, zeta_q_inv);  // zeta a1 b1 in odd lanes
  const __m256i even = _mm256_add_epi16(straight, _mm256_srli_epi32(twisted, 16));
  const __m256i odd = _mm256_add_epi16(crossed, _mm256_slli_epi32(crossed, 16));
  return _mm256_blend_epi16(even, odd, 0xAA);
}

// Half H of the polynomial through forward_half or inverse_half, its eight words held in
// registers.
template <bool Forward, std::size_t H>
QV_AVX2_INLINE void transform_half(Poly& r) noexcept {
  __m256i w[kHalfWords];
#pragma GCC unroll 8
  for (std::size_t j = 0; j < kHalfWords; ++j) w[j] = load(r, kHalfWords * H + j);
  if constexpr (Forward)
    forward_half<H>(w);
  else
    inverse_half<H>(w);
#pragma GCC unroll 8
  for (std::size_t j = 0; j < kHalfWords; ++j) store(r, kHalfWords * H + j, w[j]);
}

}  // namespace

// Layer len = 128 pairs word j with word j + 8 (zeta 1); each half then runs on its own.
QV_AVX2 void ntt(Poly& r) noexcept {
  const Zeta first = broadcast_zeta(1);
#pragma GCC unroll 8
  for (std::size_t j = 0; j < kHalfWords; ++j) {
    __m256i a = load(r, j), b = load(r, j + kHalfWords);
    forward_butterfly(a, b, first);
    store(r, j, a);
    store(r, j + kHalfWords, b);
  }
  transform_half<true, 0>(r);
  transform_half<true, 1>(r);
}

QV_AVX2 void inverse_ntt(Poly& r) noexcept {
  transform_half<false, 0>(r);
  transform_half<false, 1>(r);
  // The last layer (zeta 1) and the final factor 2^16 / 128 in one pass.
  const Zeta last = broadcast_zeta(1);
  const __m256i factor = splat(INV_NTT_FACTOR), factor_q_inv = splat(times_q_inv(INV_NTT_FACTOR));
#pragma GCC unroll 8
  for (std::size_t j = 0; j < kHalfWords; ++j) {
    __m256i a = load(r, j), b = load(r, j + kHalfWords);
    inverse_butterfly(a, b, last);
    store(r, j, mont_mul(a, factor, factor_q_inv));
    store(r, j + kHalfWords, mont_mul(b, factor, factor_q_inv));
  }
}

QV_AVX2 void basemul_acc(Poly& out, const PolyVec& a, const PolyVec& b) noexcept {
  for (std::size_t i = 0; i < WORDS; ++i) {
    __m256i acc = _mm256_setzero_si256();
    for (std::size_t p = 0; p < KYBER_K; ++p) acc = _mm256_add_epi16(acc, basemul_word(load(a[p], i), load(b[p], i), i));
    store(out, i, acc);
  }
}

QV_AVX2 void tomont(Poly& r) noexcept {
  const __m256i factor = splat(TO_MONT_FACTOR), factor_q_inv = splat(times_q_inv(TO_MONT_FACTOR));
  for (std::size_t i = 0; i < WORDS; ++i) store(r, i, mont_mul(load(r, i), factor, factor_q_inv));
}

QV_AVX2 void reduce(Poly& r) noexcept {
  for (std::size_t i = 0; i < WORDS; ++i) store(r, i, barrett(load(r, i)));
}

QV_AVX2 void add(Poly& r, const Poly& a, const Poly& b) noexcept {
  for (std::size_t i = 0; i < WORDS; ++i) store(r, i, _mm256_add_epi16(load(a, i), load(b, i)));
}

QV_AVX2 void sub(Poly& r, const Poly& a, const Poly& b) noexcept {
  for (std::size_t i = 0; i < WORDS; ++i) store(r, i, _mm256_sub_epi16(load(a, i), load(b, i)));
}

}  // namespace qv::poly::avx2
