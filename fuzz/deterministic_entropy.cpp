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
  std::array<std::uint8_t, QUORVANTIS_KYBER_PUBLIC_KEY_BYTES> alice_pk, bob_pk;
  std::array<std::uint8_t, QUORVANTIS_KYBER_CIPHERTEXT_BYTES> kem_ct;
  Conversation c;
  c.alice.reset(quorvantis_ratchet_session_new_alice(alice_pk.data(), alice_pk.size()));
  c.bob.reset(quorvantis_ratchet_session_new_bob(alice_pk.data(), alice_pk.size(), kem_ct.data(), kem_ct.size(),
                                                 bob_pk.data(), bob_pk.size()));
  if (!c.alice || !c.bob ||
      quorvantis_ratchet_session_alice_finish(c.alice.get(), kem_ct.data(), kem_ct.size(), bob_pk.data(),
                                              bob_pk.size()) != 0)
    std::abort();
  return c;
}

}  // namespace qv::fuzz
