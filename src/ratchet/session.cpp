#include "ratchet/session.hpp"

#include "utils/fault.hpp"
#include "utils/wipe.hpp"

namespace qv::ratchet {

namespace ipd = platform::ipd;

void wipe_ratchet(Ratchet& holder) noexcept {
  holder.secret_key.wipe();
  wipe_bytes(holder.public_key);
}

void wipe_ratchet_session(RatchetSession& session) noexcept {
  session.skipped_keys.clear();
  session.root_key.wipe();
  session.sending_chain_key.wipe();
  session.receiving_chain_key.wipe();
  wipe_bytes(session.public_key);
  session.secret_key.wipe();
}

void HolderRelease::operator()(Ratchet* holder) const noexcept {
  wipe_ratchet(*holder);
  delete holder;
}

void SessionRelease::operator()(RatchetSession* session) const noexcept {
  wipe_ratchet_session(*session);
  delete session;
}

SessionPtr new_session_state(std::uint8_t is_responder) {
  return SessionPtr(new RatchetSession(new_skipped_key_store(), is_responder));
}

void generate_key_pair(PublicKeyBytes& public_key, SecretKeyBytes& secret_key) {
  ipd::keypair(public_key, secret_key.span());
}

Encapsulation encapsulate_to(PublicKeyView public_key) {
  Encapsulation kem;
  if (ipd::encapsulate(public_key, kem.ciphertext, kem.shared_secret.span()) != ipd::KEM_OK)
    fault("Kyber-768 encapsulation failed");
  return kem;
}

Key32 decapsulate_with(const SecretKeyBytes& secret_key, KemCiphertextView ciphertext) {
  Key32 shared_secret;
  ipd::decapsulate(secret_key.span(), ciphertext, shared_secret.span());
  return shared_secret;
}

}  // namespace qv::ratchet
