/*
 * Fills the buffer from OpenSSL's private generator in chunks of at most INT_MAX bytes, because
 * RAND_priv_bytes takes an int length.
 */
#include "platform/csprng.hpp"

#include <openssl/rand.h>

#include <climits>
#include <cstddef>

#include "platform/openssl_util.hpp"

namespace qv::platform {

void csprng_fill(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t n = out.size() < INT_MAX ? out.size() : INT_MAX;
    if (RAND_priv_bytes(out.data(), static_cast<int>(n)) != 1) openssl_fault("RAND_priv_bytes");
    out = out.subspan(n);
  }
}

}  // namespace qv::platform
