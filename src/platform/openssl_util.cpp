#include "platform/openssl_util.hpp"

#include <openssl/err.h>

#include <string>

#include "utils/fault.hpp"

namespace qv::platform {

const EVP_MD* fetched_md(const char* name) {
  const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) openssl_fault(std::string("EVP_MD_fetch ") + name);
  return md;
}

const EVP_CIPHER* fetched_cipher(const char* name) {
  const EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (cipher == nullptr) openssl_fault(std::string("EVP_CIPHER_fetch ") + name);
  return cipher;
}

MdCtx new_md_ctx() {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) openssl_fault("EVP_MD_CTX_new");
  return ctx;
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
  ERR_clear_error();
  fault(std::move(text));
}

}  // namespace qv::platform
