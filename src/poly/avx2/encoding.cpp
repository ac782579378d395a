// Packing, compression and the message codec in AVX2. Each loop step handles a whole number
// of bytes and coefficients, and reads and writes only its own bytes, so nothing touches
// memory past the caller's spans.
#include <cstring>

#include "poly/avx2/common.hpp"
#include "poly/kernels.hpp"

namespace qv::poly::avx2 {

namespace {

using namespace detail;

// Compression to 10 bits: round(1024 r / q) mod 1024 for r in 0..3328, as
// (322542 r + 524000) >> 20 in 32-bit lanes. The constants give floor((1024 r + 1664) / q)
// for every r in range (the tests compare all of them with the portable division).
constexpr std::int32_t kDuMultiplier = 322542;
constexpr std::int32_t kDuAddend = 524000;
constexpr int kDuShift = 20;
// Compression to 4 bits: ((r * 630 >> 16) + 1) >> 1, exact for r in 0..3328 likewise.
constexpr std::int16_t kDvMultiplier = 630;

// x mod q in 0..3328 for any 16-bit x: the Barrett step gives -1665..1665.
QV_AVX2_INLINE __m256i canonical(__m256i x) noexcept { return add_q_if_negative(barrett(x)); }

QV_AVX2_INLINE __m256i compress10(__m256i r) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i multiplier = _mm256_set1_epi32(kDuMultiplier), addend = _mm256_set1_epi32(kDuAddend);
  // Lanes 0-3, 8-11 and 4-7, 12-15 as 32-bit values; packing them back restores the order.
  const __m256i low = _mm256_unpacklo_epi16(r, zero), high = _mm256_unpackhi_epi16(r, zero);
  const __m256i c_low = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(low, multiplier), addend), kDuShift);
  const __m256i c_high = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(high, multiplier), addend), kDuShift);
  return _mm256_and_si256(_mm256_packus_epi32(c_low, c_high), splat(0x3FF));
}

QV_AVX2_INLINE __m256i compress4(__m256i r) noexcept {
  const __m256i c = _mm256_mulhi_epu16(r, splat(kDvMultiplier));
  return _mm256_and_si256(_mm256_srli_epi16(_mm256_add_epi16(c, splat(1)), 1), splat(0x0F));
}

// Writes the low `n` bytes of each 128-bit half of v, one after the other (n <= 16).
template <int N>
QV_AVX2_INLINE void store_halves(std::uint8_t* out, __m256i v) noexcept {
  alignas(32) std::uint8_t staged[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(staged), v);
  std::memcpy(out, staged, N);
  std::memcpy(out + N, staged + 16, N);
}

// Sixteen 10-bit values as 20 bytes: pairs become 20-bit values, pairs of those 40-bit
// values in 64-bit lanes, and each lane gives five bytes.
QV_AVX2_INLINE void pack10(std::uint8_t* out, __m256i c) noexcept {
  const __m256i pairs = _mm256_madd_epi16(c, _mm256_set1_epi32(1 | (1 << (16 + 10))));
  const __m256i quads = _mm256_srli_epi64(_mm256_sllv_epi32(pairs, _mm256_setr_epi32(12, 0, 12, 0, 12, 0, 12, 0)), 12);
  const __m256i bytes = _mm256_shuffle_epi8(quads, _mm256_setr_epi8(0, 1, 2, 3, 4, 8, 9, 10, 11, 12, -1, -1, -1, -1, -1,
                                                                    -1, 0, 1, 2, 3, 4, 8, 9, 10, 11, 12, -1, -1, -1,
                                                                    -1, -1, -1));
  store_halves<10>(out, bytes);
}

// Sixteen 10-bit values from the 20 bytes at p: the lower half from p, the upper from p + 4,
// so that no load leaves the 20 bytes. Each lane gets the two bytes its value starts in,
// then a multiply by 2^(6 - shift) and a shift by 6 cut out its 10 bits.
QV_AVX2_INLINE __m256i unpack10(const std::uint8_t* p) noexcept {
  const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 4), reinterpret_cast<const __m128i*>(p));
  const __m256i pick = _mm256_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9,  //
                                        6, 7, 7, 8, 8, 9, 9, 10, 11, 12, 12, 13, 13, 14, 14, 15);
  const __m256i words = _mm256_shuffle_epi8(bytes, pick);
  const __m256i aligned = _mm256_mullo_epi16(words, _mm256_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1));
  return _mm256_srli_epi16(aligned, 6);
}

// All ones in the lanes whose message bit is 1: the residue lies in 833..2496, the half of
// Z_q nearer (q + 1) / 2.
QV_AVX2_INLINE __m256i message_bits(__m256i x) noexcept {
  const __m256i r = canonical(x);
  return _mm256_and_si256(_mm256_cmpgt_epi16(r, splat(833 - 1)), _mm256_cmpgt_epi16(splat(2496 + 1), r));
}

}  // namespace

QV_AVX2 void to_bytes(const Poly& p, PolyBytes out) noexcept {
  for (std::size_t i = 0; i < WORDS; ++i) {
    const __m256i t = add_q_if_negative(load(p, i));
    // a + 4096 b per pair is 24 bits: three bytes of each 32-bit lane.
    const __m256i pairs = _mm256_madd_epi16(t, _mm256_set1_epi32(1 | (4096 << 16)));
    const __m256i bytes = _mm256_shuffle_epi8(pairs, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1,
                                                                      -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1,
                                                                      -1, -1, -1));
    store_halves<12>(out.data() + 24 * i, bytes);
  }
}

QV_AVX2 void from_bytes(PolyBytesIn bytes, Poly& p) noexcept {
  for (std::size_t i = 0; i < WORDS; ++i) store(p, i, unpack12(bytes.data() + 24 * i));
}

QV_AVX2 void compress_du(const Poly& p, CompressedDu out) noexcept {
  for (std::size_t i = 0; i < WORDS; ++i) pack10(out.data() + 20 * i, compress10(canonical(load(p, i))));
}

QV_AVX2 void compress_dv(const Poly& p, CompressedDv out) noexcept {
  // 64 values (four words) to 32 bytes at a time.
  for (std::size_t i = 0; i < WORDS; i += 4) {
    const __m256i c0 = compress4(canonical(load(p, i))), c1 = compress4(canonical(load(p, i + 1)));
    const __m256i c2 = compress4(canonical(load(p, i + 2))), c3 = compress4(canonical(load(p, i + 3)));
    // Bytes, then a + 16 b per pair; the packs interleave 128-bit halves, the permute undoes it.
    const __m256i nibbles01 = _mm256_maddubs_epi16(_mm256_packus_epi16(c0, c1), _mm256_set1_epi16(1 | (16 << 8)));
    const __m256i nibbles23 = _mm256_maddubs_epi16(_mm256_packus_epi16(c2, c3), _mm256_set1_epi16(1 | (16 << 8)));
    const __m256i packed = _mm256_packus_epi16(nibbles01, nibbles23);
    const __m256i ordered = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data() + 8 * i), ordered);
  }
}

QV_AVX2 void decompress_du(CompressedDuIn bytes, Poly& p) noexcept {
  // (c q + 512) >> 10 is mulhrs(32 c, q): 32 c stays below 2^15.
  for (std::size_t i = 0; i < WORDS; ++i) {
    const __m256i c = unpack10(bytes.data() + 20 * i);
    store(p, i, _mm256_mulhrs_epi16(_mm256_slli_epi16(c, 5), splat(KYBER_Q)));
  }
}

QV_AVX2 void decompress_dv(CompressedDvIn bytes, Poly& p) noexcept {
  // Lane 2j takes the low half of byte j, lane 2j + 1 the high half, each moved to bit 11;
  // (c q + 8) >> 4 is then mulhrs(2048 c, q).
  const __m256i pick = _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1,  //
                                        4, -1, 4, -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1);
  const __m256i nibble = _mm256_setr_epi16(0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                           0xF0, 0x0F, 0xF0);
  const __m256i to_bit11 =
      _mm256_setr_epi16(2048, 128, 2048, 128, 2048, 128, 2048, 128, 2048, 128, 2048, 128, 2048, 128, 2048, 128);
  for (std::size_t i = 0; i < WORDS; ++i) {
    std::int64_t eight;
    std::memcpy(&eight, bytes.data() + 8 * i, sizeof(eight));
    const __m256i c = _mm256_shuffle_epi8(_mm256_set1_epi64x(eight), pick);
    const __m256i shifted = _mm256_mullo_epi16(_mm256_and_si256(c, nibble), to_bit11);
    store(p, i, _mm256_mulhrs_epi16(shifted, splat(KYBER_Q)));
  }
}

QV_AVX2 void from_message(MessageBytesIn m, Poly& p) noexcept {
  const __m256i bit = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384,
                                        static_cast<std::int16_t>(0x8000));
  for (std::size_t i = 0; i < WORDS; ++i) {
    // Bytes 2i and 2i + 1 hold the bits of coefficients 16i .. 16i + 15.
    const auto bits = static_cast<std::int16_t>(m[2 * i] | (m[2 * i + 1] << 8));
    const __m256i set = _mm256_cmpeq_epi16(_mm256_and_si256(splat(bits), bit), bit);
    store(p, i, _mm256_and_si256(set, splat((KYBER_Q + 1) / 2)));
  }
}

QV_AVX2 void to_message(const Poly& p, MessageBytes m) noexcept {
  for (std::size_t i = 0; i < WORDS; i += 2) {
    const __m256i bytes = _mm256_packs_epi16(message_bits(load(p, i)), message_bits(load(p, i + 1)));
    const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0xD8);
    const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(ordered));
    for (unsigned k = 0; k < 4; ++k) m[2 * i + k] = static_cast<std::uint8_t>(bits >> (8 * k));
  }
}

}  // namespace qv::poly::avx2
