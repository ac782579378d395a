// What the exports check of the caller's buffers beyond NULL and capacity.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace qv::capi {

// Whether two byte ranges share a byte without being the same range. A cipher may work in
// place, but not from one range into another that partly overlaps it.
inline bool overlap_apart(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  if (a.empty() || b.empty() || (a.data() == b.data() && a.size() == b.size())) return false;
  const std::less<const std::uint8_t*> before;
  return before(a.data(), b.data() + b.size()) && before(b.data(), a.data() + a.size());
}

}  // namespace qv::capi
