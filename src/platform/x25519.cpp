#include "platform/x25519.hpp"

#include <openssl/evp.h>

#include "platform/openssl_util.hpp"

namespace qv::platform {

void x25519_public_key(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
                       std::span<std::uint8_t, X25519_KEY_BYTES> public_key) {
  // OpenSSL wipes its copy of the secret when the key is freed.
  const Owner<EVP_PKEY, EVP_PKEY_free> key(
      EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, secret.data(), secret.size()));
  if (!key) openssl_fault("X25519 private key");
  std::size_t length = public_key.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &length) != 1 || length != X25519_KEY_BYTES)
    openssl_fault("X25519 public key");
}

}  // namespace qv::platform
