// OpenSSL's per-thread cryptographically secure random generator.
#pragma once

#include <cstdint>
#include <span>

namespace qv::platform {

// Fills out from the calling thread's generator (seeded from the operating system on the
// thread's first use); a generator that cannot be seeded is a fault.
void csprng_fill(std::span<std::uint8_t> out);

}  // namespace qv::platform
