// Shared plumbing for the OpenSSL wrappers: algorithm objects fetched once per process,
// and RAII owners for the per-call contexts.
#pragma once

#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <string_view>

#include "utils/owner.hpp"

namespace qv::platform {

// The algorithm `name` of one kind (EVP_CIPHER, EVP_MAC, EVP_KDF) from OpenSSL's default
// provider; a missing algorithm is a fault. Callers keep the answer in a function-local
// static: fetched on first use and kept for the life of the process.
template <class Algorithm>
Algorithm* fetched(const char* name);
template <>
EVP_CIPHER* fetched<EVP_CIPHER>(const char* name);
template <>
EVP_MAC* fetched<EVP_MAC>(const char* name);
template <>
EVP_KDF* fetched<EVP_KDF>(const char* name);

using CipherCtx = Owner<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

CipherCtx new_cipher_ctx();

// Faults with the operation's name and OpenSSL's error queue: used where the library
// cannot continue (a failed hash is a broken platform, not a rejected input).
[[noreturn]] void openssl_fault(std::string_view operation);

}  // namespace qv::platform
