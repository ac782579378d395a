/*
 * Computes HMAC-SHA256 and HKDF-SHA256 through OpenSSL's EVP_MAC and EVP_KDF interfaces. Each
 * algorithm object is fetched on first use into a function-local static, while each call owns its
 * own context. hkdf runs extract as a plain HMAC keyed by the salt, then gives the 32-byte PRK to
 * OpenSSL's HKDF in expand-only mode. A failing OpenSSL call faults; false means only an over-long
 * output.
 */
#include "platform/kdf.hpp"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "platform/openssl_util.hpp"
#include "utils/secret.hpp"

namespace qv::platform {

namespace {

EVP_MAC* hmac_algorithm() {
  static EVP_MAC* const mac = fetched<EVP_MAC>("HMAC");
  return mac;
}

EVP_KDF* hkdf_algorithm() {
  static EVP_KDF* const kdf = fetched<EVP_KDF>("HKDF");
  return kdf;
}

// The OSSL_PARAM constructors take non-const pointers but only reference the values, which outlive
// the call that reads the params.
char* sha256_name() { return const_cast<char*>("SHA256"); }

void* mutable_bytes(std::span<const std::uint8_t> s) { return const_cast<std::uint8_t*>(s.data()); }

}  // namespace

void hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                 std::span<std::uint8_t, SHA256_BYTES> out) {
  const Owner<EVP_MAC_CTX, EVP_MAC_CTX_free> ctx(EVP_MAC_CTX_new(hmac_algorithm()));
  if (!ctx) openssl_fault("EVP_MAC_CTX_new");
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha256_name(), 0),
                               OSSL_PARAM_construct_end()};
  std::size_t written = 0;
  // Any failed step faults, and so does a MAC length other than 32; out.size() is passed as the
  // buffer limit.
  if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) != 1 || written != SHA256_BYTES)
    openssl_fault("HMAC-SHA256");
}

void hkdf_extract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                  std::span<std::uint8_t, SHA256_BYTES> prk) {
  static constexpr std::uint8_t kZeroSalt[SHA256_BYTES] = {};
  hmac_sha256(salt.empty() ? std::span<const std::uint8_t>(kZeroSalt) : salt, ikm, prk);
}

bool hkdf_expand(std::span<const std::uint8_t, SHA256_BYTES> prk, std::span<const std::uint8_t> info,
                 std::span<std::uint8_t> out) {
  // The check comes before any context is made, so out stays untouched; for example, 8161 bytes
  // (255 * 32 + 1) is refused.
  if (out.size() > HKDF_SHA256_MAX_OUTPUT_BYTES) return false;
  // An empty output returns without calling OpenSSL.
  if (out.empty()) return true;
  const Owner<EVP_KDF_CTX, EVP_KDF_CTX_free> ctx(EVP_KDF_CTX_new(hkdf_algorithm()));
  if (!ctx) openssl_fault("EVP_KDF_CTX_new");
  // Expand-only mode takes prk as the already extracted key, so OpenSSL does not extract a second
  // time.
  int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, sha256_name(), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mutable_bytes(prk), prk.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, mutable_bytes(info), info.size()),
      OSSL_PARAM_construct_end()};
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) openssl_fault("HKDF-Expand");
  return true;
}

bool hkdf(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> info,
          std::span<std::uint8_t> out) {
  Key32 prk;
  hkdf_extract(salt, ikm, prk);
  return hkdf_expand(prk, info, out);
}

}  // namespace qv::platform
