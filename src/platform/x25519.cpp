#include "platform/x25519.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/openssl_util.hpp"
#include "utils/secret.hpp"

namespace qv::platform {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const noexcept { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const noexcept { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// OpenSSL wipes the copy of the secret when the key is freed.
Pkey private_key(std::span<const std::uint8_t, X25519_KEY_BYTES> secret) {
  Pkey key(EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, secret.data(), secret.size()));
  if (!key) openssl_fault("X25519 private key");
  return key;
}

}  // namespace

void x25519_public_key(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
                       std::span<std::uint8_t, X25519_KEY_BYTES> public_key) {
  const Pkey key = private_key(secret);
  std::size_t length = public_key.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &length) != 1 || length != X25519_KEY_BYTES)
    openssl_fault("X25519 public key");
}

bool x25519(std::span<const std::uint8_t, X25519_KEY_BYTES> secret,
            std::span<const std::uint8_t, X25519_KEY_BYTES> peer_u, std::span<std::uint8_t, X25519_KEY_BYTES> shared) {
  const Pkey own = private_key(secret);
  const Pkey peer(EVP_PKEY_new_raw_public_key_ex(nullptr, "X25519", nullptr, peer_u.data(), peer_u.size()));
  if (!peer) openssl_fault("X25519 peer key");
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1) openssl_fault("X25519 derive init");
  if (EVP_PKEY_derive_set_peer_ex(ctx.get(), peer.get(), 0) != 1) openssl_fault("X25519 peer");
  SecretArray<X25519_KEY_BYTES> result;
  std::size_t length = result.size();
  if (EVP_PKEY_derive(ctx.get(), result.data(), &length) != 1 || length != X25519_KEY_BYTES) {
    ERR_clear_error();  // the refusal of an all-zero result is an answer, not a fault
    return false;
  }
  std::copy(result.data(), result.data() + result.size(), shared.begin());
  return true;
}

void csprng_fill(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t n = out.size() < INT_MAX ? out.size() : INT_MAX;
    if (RAND_priv_bytes(out.data(), static_cast<int>(n)) != 1) openssl_fault("RAND_priv_bytes");
    out = out.subspan(n);
  }
}

}  // namespace qv::platform
