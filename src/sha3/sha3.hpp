// SHA-3 family (FIPS 202) as one-shot calls over one contiguous input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::sha3 {

inline constexpr std::size_t SHA3_256_BYTES = 32;
inline constexpr std::size_t SHA3_512_BYTES = 64;

void sha3_256(std::span<const std::uint8_t> in, std::span<std::uint8_t, SHA3_256_BYTES> out);
void sha3_512(std::span<const std::uint8_t> in, std::span<std::uint8_t, SHA3_512_BYTES> out);
// Squeezes exactly out.size() bytes.
void shake128(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
void shake256(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace qv::sha3
