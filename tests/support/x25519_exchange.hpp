// X25519(secret, u) of RFC 7748, the Diffie-Hellman step from a peer's u-coordinate, with
// the clamping applied inside. The library makes only public keys; tests and benchmarks
// check and time the exchange with this.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/openssl_util.hpp"
#include "platform/x25519.hpp"

namespace qv::test {

using platform::X25519_KEY_BYTES;

// False (shared untouched) when OpenSSL refuses the exchange, which it does for an
// all-zero result (a low-order peer point).
[[nodiscard]] inline bool x25519(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
                                 std::span<const std::uint8_t, X25519_KEY_BYTES> peer_u,
                                 std::span<std::uint8_t, X25519_KEY_BYTES> shared) {
  using platform::openssl_fault;
  using Pkey = Owner<EVP_PKEY, EVP_PKEY_free>;
  const Pkey own(EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, secret.data(), secret.size()));
  if (!own) openssl_fault("X25519 private key");
  const Pkey peer(EVP_PKEY_new_raw_public_key_ex(nullptr, "X25519", nullptr, peer_u.data(), peer_u.size()));
  if (!peer) openssl_fault("X25519 peer key");
  const Owner<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1) openssl_fault("X25519 derive init");
  if (EVP_PKEY_derive_set_peer_ex(ctx.get(), peer.get(), 0) != 1) openssl_fault("X25519 peer");
  std::array<std::uint8_t, X25519_KEY_BYTES> result;
  std::size_t length = result.size();
  if (EVP_PKEY_derive(ctx.get(), result.data(), &length) != 1 || length != X25519_KEY_BYTES) {
    ERR_clear_error();  // the refusal of an all-zero result is an answer, not a fault
    return false;
  }
  std::copy(result.begin(), result.end(), shared.begin());
  return true;
}

}  // namespace qv::test
