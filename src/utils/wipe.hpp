// Wiping of secrets by volatile single-byte stores, which the optimiser may not remove,
// merge or reorder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

inline constexpr std::size_t KEY32_BYTES = 32;
using Bytes32 = std::array<std::uint8_t, KEY32_BYTES>;

// Zeroes bytes 0, 1, ... n-1 in ascending order through a volatile pointer.
void wipe_bytes(std::span<std::uint8_t> bytes) noexcept;
void wipe_bytes(void* data, std::size_t size) noexcept;

// Zeroes a larger buffer (a polynomial, a hash state) at memset speed; a compiler barrier
// after the stores keeps the optimiser from dropping them.
void wipe_bulk(void* data, std::size_t size) noexcept;

// Overwrites a 32-byte secret with zeros.
void wipe_key32(Bytes32& key) noexcept;

}  // namespace qv
