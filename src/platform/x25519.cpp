#include "platform/x25519.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "platform/openssl_util.hpp"

namespace qv::platform {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const noexcept { EVP_PKEY_free(k); }
};

}  // namespace

void x25519_public_key(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
                       std::span<std::uint8_t, X25519_KEY_BYTES> public_key) {
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, secret.data(), secret.size()));
  if (!key) openssl_fault("X25519 private key");
  std::size_t length = public_key.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &length) != 1 || length != X25519_KEY_BYTES)
    openssl_fault("X25519 public key");
}

void csprng_fill(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t n = out.size() < INT_MAX ? out.size() : INT_MAX;
    if (RAND_priv_bytes(out.data(), static_cast<int>(n)) != 1) openssl_fault("RAND_priv_bytes");
    out = out.subspan(n);
  }
}

}  // namespace qv::platform
