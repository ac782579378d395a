// SipHash-2-4: a keyed 64-bit hash. It keys the skipped-message map, so that a peer who
// chooses message numbers cannot aim them at one bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::ratchet {

inline constexpr std::size_t SIPHASH_KEY_BYTES = 16;

std::uint64_t siphash24(std::span<const std::uint8_t, SIPHASH_KEY_BYTES> key,
                        std::span<const std::uint8_t> message) noexcept;

}  // namespace qv::ratchet
