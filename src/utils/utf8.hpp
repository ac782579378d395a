// Well-formedness of UTF-8 as RFC 3629 defines it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "utils/as_bytes.hpp"

namespace qv {

// No overlong form, no surrogate (U+D800..U+DFFF), nothing above U+10FFFF, no truncated
// sequence.
bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept;
inline bool is_valid_utf8(std::string_view text) noexcept {
  return is_valid_utf8(as_bytes(text));
}

}  // namespace qv
