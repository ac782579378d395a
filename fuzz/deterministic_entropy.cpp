/*
 * Feeds the library's getentropy calls from one splitmix64 stream held in state, so every run
 * draws the same bytes; fixed_conversation restarts the stream, runs the handshake and aborts
 * unless it finished.
 */
#include "deterministic_entropy.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::uint64_t state;

// splitmix64: any fixed stream serves; these bytes only have to repeat.
std::uint64_t next() noexcept {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int getentropy(void* buffer, std::size_t length) {
  // A request for more than 256 bytes fails with EIO and leaves the stream unchanged.
  if (length > 256) {
    errno = EIO;
    return -1;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(next());
  return 0;
}

namespace qv::fuzz {

void reset_entropy() noexcept { state = 0; }

Conversation fixed_conversation() {
  reset_entropy();
  Conversation c = test::ratchet_handshake();
  if (!c.finished) std::abort();
  return c;
}

}  // namespace qv::fuzz
