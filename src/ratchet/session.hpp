// The two objects the C interface hands out, and what every ratchet export shares: making
// and releasing them, and the Kyber-768 operations, each of which faults on a non-zero status.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/kyber_ipd.hpp"
#include "ratchet/header/ratchet_header.hpp"
#include "ratchet/skipped_keys.hpp"
#include "utils/secret.hpp"

namespace qv::ratchet {

inline constexpr std::size_t KYBER_SECRET_KEY_BYTES = platform::ipd::SECRET_KEY_BYTES;
static_assert(KYBER_PUBLIC_KEY_BYTES == platform::ipd::PUBLIC_KEY_BYTES);
static_assert(KYBER_CIPHERTEXT_BYTES == platform::ipd::CIPHERTEXT_BYTES);

using PublicKeyBytes = std::array<std::uint8_t, KYBER_PUBLIC_KEY_BYTES>;
using SecretKeyBytes = SecretArray<KYBER_SECRET_KEY_BYTES>;
using KemCiphertextBytes = std::array<std::uint8_t, KYBER_CIPHERTEXT_BYTES>;

}  // namespace qv::ratchet

// A stand-alone Kyber-768 key pair.
struct Ratchet {
  qv::ratchet::PublicKeyBytes public_key{};
  qv::ratchet::SecretKeyBytes secret_key;
};

// One side of a two-party ratchet.
struct RatchetSession {
  RatchetSession(qv::ratchet::SkippedKeyStore skipped, std::uint8_t responder)
      : skipped_keys(std::move(skipped)), is_responder(responder) {}
  RatchetSession(const RatchetSession&) = delete;
  RatchetSession& operator=(const RatchetSession&) = delete;

  qv::ratchet::PublicKeyBytes public_key{};  // own current ratchet key, sent in every header
  qv::ratchet::SecretKeyBytes secret_key;
  qv::Key32 root_key;
  qv::Key32 sending_chain_key;
  qv::Key32 receiving_chain_key;
  qv::ratchet::PublicKeyBytes peer_public_key{};
  qv::ratchet::SkippedKeyStore skipped_keys;
  std::uint32_t send_count = 0;         // the next message number to send
  std::uint32_t recv_count = 0;         // the next message number expected on the receiving chain
  std::uint32_t prev_chain_length = 0;  // copied into every header
  std::uint8_t is_responder;            // 0 for the initiator, 1 for the responder; never changes
  std::uint8_t established = 0;         // 1 once the handshake has given a root key
  // 1 once a KEM shared secret has given the receiving chain: at alice_finish, or at the
  // responder's first receive-side KEM step. Until then chain messages are refused.
  std::uint8_t receiving_chain_ready = 0;
};

namespace qv::ratchet {

inline constexpr std::uint8_t FLAG_CLEAR = 0;
inline constexpr std::uint8_t FLAG_SET = 1;

// The handshake's root key: all zeros.
inline constexpr std::array<std::uint8_t, KEY32_BYTES> HANDSHAKE_ROOT_KEY{};

void wipe_ratchet(Ratchet& holder) noexcept;
void wipe_ratchet_session(RatchetSession& session) noexcept;

// Owners that wipe before they release, so a half-built object is cleaned up on a fault.
struct HolderRelease {
  void operator()(Ratchet* holder) const noexcept;
};
struct SessionRelease {
  void operator()(RatchetSession* session) const noexcept;
};
using HolderPtr = std::unique_ptr<Ratchet, HolderRelease>;
using SessionPtr = std::unique_ptr<RatchetSession, SessionRelease>;

// Zero keys and counters, an empty freshly keyed map, and the given is_responder.
SessionPtr new_session_state(std::uint8_t is_responder);

void generate_key_pair(PublicKeyBytes& public_key, SecretKeyBytes& secret_key);

struct Encapsulation {
  KemCiphertextBytes ciphertext{};
  Key32 shared_secret;
};
Encapsulation encapsulate_to(PublicKeyView public_key);
Key32 decapsulate_with(const SecretKeyBytes& secret_key, KemCiphertextView ciphertext);

}  // namespace qv::ratchet
