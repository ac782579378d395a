// Constant-time helpers for secret data: no branch and no memory index depends on a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::ct {

// An identity on one byte that the optimiser must treat as opaque: the value goes through
// a volatile store and load, so comparisons cannot be cut short and selections cannot be
// turned into branches.
inline std::uint8_t opaque_byte(std::uint8_t value) noexcept {
  volatile std::uint8_t slot = value;
  return slot;
}

// 1 when a == b, else 0, by arithmetic only.
inline std::uint8_t equal_byte(std::uint8_t a, std::uint8_t b) noexcept {
  const std::uint32_t diff = static_cast<std::uint32_t>(a ^ b);
  return static_cast<std::uint8_t>((diff - 1u) >> 31);
}

// 1 when both views have the same length and bytes, else 0. Every byte is visited.
inline std::uint8_t equal_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  if (a.size() != b.size()) return 0;  // lengths are public
  std::uint8_t flag = 1;
  for (std::size_t i = 0; i < a.size(); ++i) flag &= opaque_byte(equal_byte(a[i], b[i]));
  return opaque_byte(flag);
}

// out = flag ? accept : reject, through the mask 0 - flag (flag is 0 or 1).
inline void select_bytes(std::span<std::uint8_t> out, std::span<const std::uint8_t> accept,
                         std::span<const std::uint8_t> reject, std::uint8_t flag) noexcept {
  const auto mask = static_cast<std::uint8_t>(0u - flag);
  for (std::size_t j = 0; j < out.size(); ++j)
    out[j] = static_cast<std::uint8_t>(reject[j] ^ (mask & (reject[j] ^ accept[j])));
}

}  // namespace qv::ct
