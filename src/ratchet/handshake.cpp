// The key holder and session set-up exports: constructors, the initiator's completion of the
// handshake, public-key copies and release.
#include <algorithm>

#include "c_api/fault_point.hpp"
#include "c_api/guard.hpp"
#include "quorvantis.h"
#include "ratchet/kdf.hpp"
#include "ratchet/session.hpp"

using namespace qv;
using namespace qv::capi;
using namespace qv::ratchet;

namespace {

// Writes every byte of the key, so `out` must have room for the full public-key length.
void copy_public_key(const PublicKeyBytes& key, std::uint8_t* out) noexcept { std::ranges::copy(key, out); }

}  // namespace

extern "C" Ratchet* quorvantis_ratchet_new(void) noexcept {
  return guarded_handle([] {
    // HolderPtr owns the new holder until release(), so a fault during key generation frees it.
    // Only on success does ownership pass to the caller.
    HolderPtr holder(new Ratchet);
    generate_key_pair(holder->public_key, holder->secret_key);
    fault_point("ratchet_new");
    return holder.release();
  });
}

extern "C" int quorvantis_ratchet_get_public_key(const Ratchet* holder, uint8_t* out) noexcept {
  if (holder == nullptr || out == nullptr) return ERR_INVALID_ARGUMENT;
  copy_public_key(holder->public_key, out);
  // Success returns the number of bytes written.
  return static_cast<int>(KYBER_PUBLIC_KEY_BYTES);
}

extern "C" void quorvantis_ratchet_free(Ratchet* holder) noexcept {
  if (holder != nullptr) HolderRelease{}(holder);
}

extern "C" RatchetSession* quorvantis_ratchet_session_new_alice(uint8_t* pk_out, size_t pk_cap) noexcept {
  // Bad arguments are rejected with NULL before the guard runs.
  if (pk_out == nullptr || pk_cap < KYBER_PUBLIC_KEY_BYTES) return nullptr;
  return guarded_handle([&] {
    SessionPtr session = new_session_state(FLAG_CLEAR);
    generate_key_pair(session->public_key, session->secret_key);
    session->established = FLAG_CLEAR;
    fault_point("ratchet_session_new_alice");
    // The caller's buffer is written only after the last step that can fault, so a failed call
    // leaves it untouched.
    copy_public_key(session->public_key, pk_out);
    return session.release();
  });
}

// Bob's side of the handshake: it encapsulates to the peer's key, derives the root and sending
// chain from HANDSHAKE_ROOT_KEY and the shared secret, and makes its own key pair. It returns the
// KEM ciphertext and its public key through the output buffers.
extern "C" RatchetSession* quorvantis_ratchet_session_new_bob(const uint8_t* peer_pk, size_t peer_pk_len,
                                                              uint8_t* kem_ct_out, size_t kem_ct_cap,
                                                              uint8_t* pk_out, size_t pk_cap) noexcept {
  if (pk_cap < KYBER_PUBLIC_KEY_BYTES || kem_ct_cap < KYBER_CIPHERTEXT_BYTES ||
      peer_pk_len != KYBER_PUBLIC_KEY_BYTES || peer_pk == nullptr || kem_ct_out == nullptr || pk_out == nullptr)
    return nullptr;
  return guarded_handle([&] {
    SessionPtr session = new_session_state(FLAG_SET);
    const PublicKeyView peer(peer_pk, KYBER_PUBLIC_KEY_BYTES);
    Encapsulation kem = encapsulate_to(peer);
    const RootStep root = kdf_root(HANDSHAKE_ROOT_KEY, kem.shared_secret);
    // The shared secret is wiped as soon as the root step no longer needs it.
    kem.shared_secret.wipe();
    session->root_key = root.root_key;
    session->sending_chain_key = root.chain_key;
    std::ranges::copy(peer, session->peer_public_key.begin());
    generate_key_pair(session->public_key, session->secret_key);
    session->established = FLAG_SET;
    fault_point("ratchet_session_new_bob");

    // Both outputs are written only after every step that can fault.
    std::ranges::copy(kem.ciphertext, kem_ct_out);
    copy_public_key(session->public_key, pk_out);
    return session.release();
  });
}

// Alice's completion: decapsulating Bob's ciphertext with her secret key yields his shared secret.
// kdf_root with the same root key therefore gives her the chain key Bob sends with, which she
// stores as her receiving chain.
extern "C" int quorvantis_ratchet_session_alice_finish(RatchetSession* session, const uint8_t* kem_ct,
                                                       size_t kem_ct_len, const uint8_t* peer_pk,
                                                       size_t peer_pk_len) noexcept {
  if (peer_pk_len != KYBER_PUBLIC_KEY_BYTES || kem_ct_len != KYBER_CIPHERTEXT_BYTES || session == nullptr ||
      kem_ct == nullptr || peer_pk == nullptr)
    return ERR_INVALID_ARGUMENT;
  return guarded([&] {
    Key32 shared_secret = decapsulate_with(session->secret_key, KemCiphertextView(kem_ct, KYBER_CIPHERTEXT_BYTES));
    const RootStep root = kdf_root(HANDSHAKE_ROOT_KEY, shared_secret);
    shared_secret.wipe();
    fault_point("ratchet_session_alice_finish");
    // Nothing above has changed the session: a fault leaves it as it was.
    session->root_key = root.root_key;
    session->receiving_chain_key = root.chain_key;
    session->receiving_chain_ready = FLAG_SET;
    // The peer's key is copied from the caller's buffer and not kept as a view.
    std::ranges::copy(PublicKeyView(peer_pk, KYBER_PUBLIC_KEY_BYTES), session->peer_public_key.begin());
    session->established = FLAG_SET;
    return 0;
  });
}

extern "C" int quorvantis_ratchet_session_get_public_key(const RatchetSession* session, uint8_t* out,
                                                         size_t out_cap) noexcept {
  if (session == nullptr || out == nullptr || out_cap < KYBER_PUBLIC_KEY_BYTES) return ERR_INVALID_ARGUMENT;
  copy_public_key(session->public_key, out);
  return static_cast<int>(KYBER_PUBLIC_KEY_BYTES);
}

extern "C" void quorvantis_ratchet_session_free(RatchetSession* session) noexcept {
  if (session != nullptr) SessionRelease{}(session);
}
