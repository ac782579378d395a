// The bytes of a text, for the interfaces that take bytes (HKDF labels, UTF-8 checks).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

inline std::span<const std::uint8_t> as_bytes(std::string_view text) noexcept {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace qv
