// X25519 (RFC 7748) public keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::platform {

inline constexpr std::size_t X25519_KEY_BYTES = 32;

// X25519(secret, 9): the clamping is applied inside, never to the stored secret.
void x25519_public_key(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
                       std::span<std::uint8_t, X25519_KEY_BYTES> public_key);

}  // namespace qv::platform
