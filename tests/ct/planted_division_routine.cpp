// Compression routines whose division is no instruction of their own, for the no-division
// check's planted cases: one divides 128 bits by q, which the compiler hands to its runtime
// (__udivti3), and one leaves its work to a function these objects do not hold.
#include <cstdint>

#include "poly/params.hpp"

namespace qv::poly::planted {

// floor((high 2^64 + low) / q), q read at run time so that no multiplication stands in.
std::uint64_t compress_wide(std::uint64_t high, std::uint64_t low) noexcept {
  volatile std::uint64_t q = static_cast<std::uint64_t>(KYBER_Q);
  const unsigned __int128 n = (static_cast<unsigned __int128>(high) << 64) | low;
  return static_cast<std::uint64_t>(n / q);
}

// Defined nowhere here: what it runs cannot be read from these objects.
std::uint32_t divide_elsewhere(std::uint32_t n) noexcept;

std::uint32_t compress_elsewhere(std::uint32_t n) noexcept { return divide_elsewhere(n) & 0x0Fu; }

}  // namespace qv::poly::planted
