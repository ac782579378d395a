// The owner of a C library's handle (OpenSSL, PCRE2), freed by that library's own function:
// Owner<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>.
#pragma once

#include <memory>

namespace qv {

template <class T, void (*Free)(T*)>
struct FreeWith {
  void operator()(T* handle) const noexcept { Free(handle); }
};

template <class T, void (*Free)(T*)>
using Owner = std::unique_ptr<T, FreeWith<T, Free>>;

}  // namespace qv
