// Modular reductions for q = 3329, by arithmetic only (no branch, no division).
#pragma once

#include <cstdint>

#include "poly/params.hpp"

namespace qv::poly {

// r = a * 2^-16 mod q with -q < r < q, for -2^15 q <= a < 2^15 q.
constexpr std::int16_t montgomery_reduce(std::int32_t a) noexcept {
  const auto t = static_cast<std::int16_t>(static_cast<std::int16_t>(a) * Q_INV);
  return static_cast<std::int16_t>((a - static_cast<std::int32_t>(t) * KYBER_Q) >> 16);
}

// r = a mod q with -1665 <= r <= 1665, for every 16-bit a.
constexpr std::int16_t barrett_reduce(std::int16_t a) noexcept {
  const std::int32_t t = (BARRETT_V * a + (1 << 25)) >> 26;
  return static_cast<std::int16_t>(a - t * KYBER_Q);
}

// a * b * 2^-16 mod q.
constexpr std::int16_t fqmul(std::int16_t a, std::int16_t b) noexcept {
  return montgomery_reduce(static_cast<std::int32_t>(a) * b);
}

// floor(n / q), exact for 0 <= n < 2^22: a multiply and a shift in place of a division, so
// the time does not depend on n.
constexpr std::uint32_t div_q(std::uint32_t n) noexcept {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * 2580335u) >> 33);
}

}  // namespace qv::poly
