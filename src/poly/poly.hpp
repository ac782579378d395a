// Polynomial types of Z_q[X]/(X^256 + 1) on signed 16-bit coefficients.
#pragma once

#include <array>
#include <cstdint>

#include "poly/params.hpp"

namespace qv::poly {

// A coefficient is any representative of its class mod q; each operation states its range.
struct alignas(32) Poly {
  std::array<std::int16_t, KYBER_N> coeffs{};

  std::int16_t& operator[](std::size_t i) noexcept { return coeffs[i]; }
  const std::int16_t& operator[](std::size_t i) const noexcept { return coeffs[i]; }
  friend bool operator==(const Poly&, const Poly&) = default;
};

using PolyVec = std::array<Poly, KYBER_K>;
// Entry [i][j] is position j of row i.
using PolyMatrix = std::array<PolyVec, KYBER_K>;

}  // namespace qv::poly
