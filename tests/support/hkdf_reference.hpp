// HMAC-SHA256 and HKDF-SHA256 written out from RFC 2104 and RFC 5869 on OpenSSL's one-shot
// HMAC: an independent model to check the library's derivations against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv::test {

std::vector<std::uint8_t> hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// Extract and expand; an empty salt means HashLen zero bytes. Throws std::runtime_error when
// OpenSSL fails.
std::vector<std::uint8_t> hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                                      std::string_view info, std::size_t length);

}  // namespace qv::test
