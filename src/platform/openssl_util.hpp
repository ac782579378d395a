// Shared plumbing for the OpenSSL wrappers: algorithm objects fetched once per process,
// and RAII owners for the per-call contexts.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string_view>

namespace qv::platform {

// Fetched on first use and kept for the life of the process.
const EVP_MD* fetched_md(const char* name);
const EVP_CIPHER* fetched_cipher(const char* name);

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

MdCtx new_md_ctx();
CipherCtx new_cipher_ctx();

// Faults with the operation's name and OpenSSL's error queue: used where the library
// cannot continue (a failed hash is a broken platform, not a rejected input).
[[noreturn]] void openssl_fault(std::string_view operation);

}  // namespace qv::platform
