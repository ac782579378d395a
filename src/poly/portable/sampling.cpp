// Rejection sampling and the centred binomial distribution in plain C++: the reference the
// AVX2 kernels (src/poly/avx2/sampling.cpp) are checked against.
#include <cstddef>
#include <cstdint>

#include "poly/kernels.hpp"

namespace qv::poly::portable {

std::size_t reject_uniform(Poly& r, std::size_t count, std::span<const std::uint8_t> bytes) noexcept {
  for (std::size_t p = 0; p + 3 <= bytes.size() && count < KYBER_N; p += 3) {
    const auto d1 = static_cast<std::uint16_t>(bytes[p] | ((bytes[p + 1] & 0x0F) << 8));
    const auto d2 = static_cast<std::uint16_t>((bytes[p + 1] >> 4) | (bytes[p + 2] << 4));
    if (d1 < KYBER_Q) r[count++] = static_cast<std::int16_t>(d1);
    if (d2 < KYBER_Q && count < KYBER_N) r[count++] = static_cast<std::int16_t>(d2);
  }
  return count;
}

void cbd2(NoiseBytesIn bytes, Poly& r) noexcept {
  for (std::size_t i = 0; i < NOISE_BYTES; ++i) {
    const unsigned b = bytes[i];
    const unsigned pairs = (b & 0x55u) + ((b >> 1) & 0x55u);  // b0+b1, b2+b3, b4+b5, b6+b7
    r[2 * i] = static_cast<std::int16_t>(static_cast<int>(pairs & 0x3u) - static_cast<int>((pairs >> 2) & 0x3u));
    r[2 * i + 1] =
        static_cast<std::int16_t>(static_cast<int>((pairs >> 4) & 0x3u) - static_cast<int>((pairs >> 6) & 0x3u));
  }
}

}  // namespace qv::poly::portable
