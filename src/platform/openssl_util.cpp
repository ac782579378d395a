/*
 * Implements the fetch and fault helpers the OpenSSL wrappers share. Each fetched specialization
 * routes to one generic helper, which fetches by name from the default library context with no
 * property query and faults when the algorithm is absent. openssl_fault joins the failed operation
 * with the oldest queued OpenSSL error, clears the queue and passes the text to fault.
 */
#include "platform/openssl_util.hpp"

#include <openssl/err.h>

#include <string>

#include "utils/fault.hpp"

namespace qv::platform {

namespace {

// One EVP_*_fetch; `call` names it in the fault.
template <class Algorithm, Algorithm* (*Fetch)(OSSL_LIB_CTX*, const char*, const char*)>
Algorithm* fetch_or_fault(std::string_view call, const char* name) {
  Algorithm* algorithm = Fetch(nullptr, name, nullptr);
  if (algorithm == nullptr) openssl_fault(std::string(call) + " " + name);
  return algorithm;
}

}  // namespace

template <>
EVP_CIPHER* fetched<EVP_CIPHER>(const char* name) {
  return fetch_or_fault<EVP_CIPHER, EVP_CIPHER_fetch>("EVP_CIPHER_fetch", name);
}

template <>
EVP_MAC* fetched<EVP_MAC>(const char* name) {
  return fetch_or_fault<EVP_MAC, EVP_MAC_fetch>("EVP_MAC_fetch", name);
}

template <>
EVP_KDF* fetched<EVP_KDF>(const char* name) {
  return fetch_or_fault<EVP_KDF, EVP_KDF_fetch>("EVP_KDF_fetch", name);
}

CipherCtx new_cipher_ctx() {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) openssl_fault("EVP_CIPHER_CTX_new");
  return ctx;
}

void openssl_fault(std::string_view operation) {
  std::string text = "OpenSSL call failed: ";
  text.append(operation);
  const unsigned long code = ERR_get_error();
  if (code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    text += " (";
    text += reason;
    text += ")";
  }
  // The queue is cleared so that errors left from this failure are not reported against a later
  // one.
  ERR_clear_error();
  fault(std::move(text));
}

}  // namespace qv::platform
