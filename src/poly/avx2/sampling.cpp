// Rejection sampling of the matrix and the centred binomial noise in AVX2.
#include <array>
#include <bit>

#include "poly/avx2/common.hpp"
#include "poly/kernels.hpp"

namespace qv::poly::avx2 {

namespace {

using namespace detail;

constexpr std::size_t kGroupBytes = 24;  // sixteen 12-bit candidates

// For each 8-bit mask of accepted lanes, the byte shuffle that moves those 16-bit lanes to
// the front in order.
constexpr std::array<std::array<std::uint8_t, 16>, 256> make_compaction_table() {
  std::array<std::array<std::uint8_t, 16>, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::size_t out = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      if (mask >> lane & 1u) {
        table[mask][out++] = static_cast<std::uint8_t>(2 * lane);
        table[mask][out++] = static_cast<std::uint8_t>(2 * lane + 1);
      }
    }
    for (; out < 16; ++out) table[mask][out] = 0x80;  // zero; overwritten later or unused
  }
  return table;
}
alignas(16) constexpr auto kCompaction = make_compaction_table();

// Writes the accepted lanes of one 128-bit half at r[count..] (always 8 lanes' worth of
// bytes) and returns how many there were.
QV_AVX2_INLINE std::size_t store_accepted(std::int16_t* r, __m128i candidates, unsigned mask) noexcept {
  const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompaction[mask].data()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r), _mm_shuffle_epi8(candidates, shuffle));
  return static_cast<std::size_t>(std::popcount(mask));
}

}  // namespace

// The candidates are derived from rho, which is public: branching on them and indexing the
// compaction table by them reveal nothing secret.
QV_AVX2 std::size_t reject_uniform(Poly& r, std::size_t count, std::span<const std::uint8_t> bytes) noexcept {
  constexpr std::size_t kLastWholeStep = KYBER_N - LANES16;  // a step may accept all sixteen
  std::size_t p = 0;
  const __m256i q = splat(KYBER_Q);
  for (; count <= kLastWholeStep && p + kGroupBytes <= bytes.size(); p += kGroupBytes) {
    const __m256i candidates = unpack12(bytes.data() + p);
    const __m256i accepted = _mm256_cmpgt_epi16(q, candidates);
    const unsigned mask = _pext_u32(static_cast<unsigned>(_mm256_movemask_epi8(accepted)), 0x55555555u);
    count += store_accepted(&r[count], _mm256_castsi256_si128(candidates), mask & 0xFFu);
    count += store_accepted(&r[count], _mm256_extracti128_si256(candidates, 1), mask >> 8);
  }
  // The last few coefficients one group at a time, as the portable code takes them.
  return portable::reject_uniform(r, count, bytes.subspan(p));
}

QV_AVX2 void cbd2(NoiseBytesIn bytes, Poly& r) noexcept {
  const __m256i bits01 = _mm256_set1_epi8(0x55), pairs = _mm256_set1_epi8(0x33), nibble = _mm256_set1_epi8(0x0F);
  for (std::size_t block = 0; block < NOISE_BYTES / 32; ++block) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + 32 * block));
    // Per byte: b0+b1, b2+b3, b4+b5, b6+b7 in its four 2-bit fields. The 16-bit shifts move
    // bits across bytes only into positions the masks clear.
    const __m256i sums = _mm256_add_epi8(_mm256_and_si256(x, bits01), _mm256_and_si256(_mm256_srli_epi16(x, 1), bits01));
    const __m256i plus = _mm256_and_si256(sums, pairs);                          // b0+b1, b4+b5
    const __m256i minus = _mm256_and_si256(_mm256_srli_epi16(sums, 2), pairs);  // b2+b3, b6+b7
    const __m256i low = _mm256_sub_epi8(_mm256_and_si256(plus, nibble), _mm256_and_si256(minus, nibble));
    const __m256i high = _mm256_sub_epi8(_mm256_and_si256(_mm256_srli_epi16(plus, 4), nibble),
                                         _mm256_and_si256(_mm256_srli_epi16(minus, 4), nibble));
    // Coefficient 2i from the low half of byte i, 2i + 1 from the high half.
    const __m256i first = _mm256_unpacklo_epi8(low, high);   // bytes 0..7 | 16..23
    const __m256i second = _mm256_unpackhi_epi8(low, high);  // bytes 8..15 | 24..31
    store(r, 4 * block, _mm256_cvtepi8_epi16(_mm256_castsi256_si128(first)));
    store(r, 4 * block + 1, _mm256_cvtepi8_epi16(_mm256_castsi256_si128(second)));
    store(r, 4 * block + 2, _mm256_cvtepi8_epi16(_mm256_extracti128_si256(first, 1)));
    store(r, 4 * block + 3, _mm256_cvtepi8_epi16(_mm256_extracti128_si256(second, 1)));
  }
}

}  // namespace qv::poly::avx2
