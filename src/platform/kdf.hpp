// HMAC-SHA256 (RFC 2104) and HKDF-SHA256 (RFC 5869).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::platform {

inline constexpr std::size_t SHA256_BYTES = 32;
// RFC 5869: at most 255 blocks of output.
inline constexpr std::size_t HKDF_SHA256_MAX_OUTPUT_BYTES = 255 * SHA256_BYTES;

void hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                 std::span<std::uint8_t, SHA256_BYTES> out);

// PRK = HMAC(salt, ikm); an empty salt stands for 32 zero bytes.
void hkdf_extract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                  std::span<std::uint8_t, SHA256_BYTES> prk);

// Fills out; false (out untouched) when out is longer than 255 blocks.
[[nodiscard]] bool hkdf_expand(std::span<const std::uint8_t, SHA256_BYTES> prk, std::span<const std::uint8_t> info,
                               std::span<std::uint8_t> out);

// Extract then expand.
[[nodiscard]] bool hkdf(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                        std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

}  // namespace qv::platform
