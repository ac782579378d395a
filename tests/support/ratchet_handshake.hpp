// Two ratchet sessions set up through the public C interface, for the tests and the fuzz
// targets alike (so nothing here needs GoogleTest).
#pragma once

#include <memory>
#include <vector>

#include "quorvantis.h"

namespace qv::test {

struct RatchetSessionFree {
  void operator()(RatchetSession* session) const noexcept { quorvantis_ratchet_session_free(session); }
};
using RatchetSessionPtr = std::unique_ptr<RatchetSession, RatchetSessionFree>;

struct RatchetHandshake {
  RatchetSessionPtr alice;
  RatchetSessionPtr bob;
  std::vector<std::uint8_t> alice_first_public_key;
  std::vector<std::uint8_t> bob_public_key;
  bool finished = false;  // both sessions made and alice_finish returned 0
};

// new_alice, new_bob and alice_finish, in that order.
inline RatchetHandshake ratchet_handshake() {
  RatchetHandshake h;
  h.alice_first_public_key.resize(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  h.bob_public_key.resize(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  std::vector<std::uint8_t> kem_ct(QUORVANTIS_KYBER_CIPHERTEXT_BYTES);
  h.alice.reset(quorvantis_ratchet_session_new_alice(h.alice_first_public_key.data(), h.alice_first_public_key.size()));
  h.bob.reset(quorvantis_ratchet_session_new_bob(h.alice_first_public_key.data(), h.alice_first_public_key.size(),
                                                 kem_ct.data(), kem_ct.size(), h.bob_public_key.data(),
                                                 h.bob_public_key.size()));
  h.finished = h.alice && h.bob &&
               quorvantis_ratchet_session_alice_finish(h.alice.get(), kem_ct.data(), kem_ct.size(),
                                                       h.bob_public_key.data(), h.bob_public_key.size()) == 0;
  return h;
}

}  // namespace qv::test
