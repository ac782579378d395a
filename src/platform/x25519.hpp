// X25519 (RFC 7748) and the per-thread cryptographically secure random generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::platform {

inline constexpr std::size_t X25519_KEY_BYTES = 32;

// X25519(secret, 9): the clamping is applied inside, never to the stored secret.
void x25519_public_key(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
                       std::span<std::uint8_t, X25519_KEY_BYTES> public_key);

// X25519(secret, u) of RFC 7748 with the clamping applied inside: the Diffie-Hellman step
// from a peer's u-coordinate. False (shared untouched) when OpenSSL refuses the exchange,
// which it does for an all-zero result (a low-order peer point).
[[nodiscard]] bool x25519(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
                          std::span<const std::uint8_t, X25519_KEY_BYTES> peer_u,
                          std::span<std::uint8_t, X25519_KEY_BYTES> shared);

// Fills out from the calling thread's generator (seeded from the operating system on the
// thread's first use); a generator that cannot be seeded is a fault.
void csprng_fill(std::span<std::uint8_t> out);

}  // namespace qv::platform
