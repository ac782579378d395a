// Constant-time helpers for secret data: no branch and no memory index depends on a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#if defined(QV_CT_CHECK)
#include <valgrind/memcheck.h>
#endif

namespace qv::ct {

// Marks bytes derived from secrets as public from here on, such as the matrix seed once it
// is hashed out of the key-generation seed. The constant-time check build (QV_CT_CHECK) runs
// under valgrind with secrets marked undefined, and this tells memcheck that branching on
// these bytes is allowed; every other build compiles it to nothing.
inline void declassify(std::span<const std::uint8_t> bytes) noexcept {
#if defined(QV_CT_CHECK)
  (void)VALGRIND_MAKE_MEM_DEFINED(bytes.data(), bytes.size());
#else
  (void)bytes;
#endif
}

// An identity on one byte that the optimiser must treat as opaque: the value goes through
// a volatile store and load, so comparisons cannot be cut short and selections cannot be
// turned into branches.
inline std::uint8_t opaque_byte(std::uint8_t value) noexcept {
#if defined(QV_CT_PLANT_BRANCH)
  // A deliberate secret-dependent branch, built only to show that the constant-time check
  // catches one.
  volatile std::uint8_t slot = 0;
  if (value != 0) slot = value;
  return slot;
#else
  volatile std::uint8_t slot = value;
  return slot;
#endif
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
