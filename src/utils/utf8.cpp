/*
 * Validates UTF-8 in one forward pass. ASCII bytes advance by one. A lead byte fixes the sequence
 * length and the allowed range of its second byte, and every later byte must match 10xxxxxx.
 */
#include "utils/utf8.hpp"

#include <cstddef>

namespace qv {

bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The second byte's range encodes the overlong, surrogate and upper-bound rules
    // (RFC 3629 section 4).
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 with second byte A0 or higher rules out overlong forms, so E0 80 80 fails; ED up to 9F
      // excludes surrogates.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      // F0 from 90 rules out overlong four-byte forms; F4 up to 8F caps the result at U+10FFFF.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Leads 0x80 to 0xC1 and 0xF5 to 0xFF fail here.
      return false;
    }
    // A sequence cut off by the end of the input fails.
    if (n - i < length) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((bytes[i + k] & 0xC0u) != 0x80u) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace qv
