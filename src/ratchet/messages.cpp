// Message encryption and decryption on an established session.
//
// Both exports change the session only when they succeed. An encrypt decides every refusal
// that depends on its arguments before it touches anything, and computes the message before
// it stores a step of it. A decrypt works on a copy of the receiving state and records the
// skipped-key changes it would make; they reach the session only once the body has
// authenticated and fits the caller's buffer. A forged, damaged or replayed message therefore
// leaves the session exactly as it was, and a message refused for want of room stays
// deliverable.
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "c_api/caller_buffers.hpp"
#include "c_api/fault_point.hpp"
#include "c_api/guard.hpp"
#include "quorvantis.h"
#include "ratchet/header/ratchet_header.hpp"
#include "ratchet/kdf.hpp"
#include "ratchet/session.hpp"
#include "utils/fault.hpp"

using namespace qv;
using namespace qv::capi;
using namespace qv::ratchet;

namespace {

using platform::GCM_MAX_PLAINTEXT_BYTES;
using platform::GCM_TAG_BYTES;
static_assert(GCM_TAG_BYTES == QUORVANTIS_RATCHET_TAG_BYTES);

// One caller buffer with its capacity and the out-length written on success.
struct Output {
  std::uint8_t* data;
  std::size_t capacity;
  std::size_t* length;

  void write(std::span<const std::uint8_t> bytes) const noexcept {
    std::ranges::copy(bytes, data);
    *length = bytes.size();
  }
};

// ---- sending ----

// The initiator's one send-side KEM step, as it will be stored: a new root key and sending
// chain from an encapsulation to the peer, and a fresh key pair.
struct SendStep {
  KemCiphertextBytes kem_ciphertext{};
  Key32 root_key;
  Key32 chain_key;
  PublicKeyBytes public_key{};
  SecretKeyBytes secret_key;
};

// Computes the step into `step`; the session is not touched, so a fault leaves it as it was.
void send_ratchet_step(const RatchetSession& session, SendStep& step) {
  Encapsulation kem = encapsulate_to(session.peer_public_key);
  const RootStep root = kdf_root(session.root_key, kem.shared_secret);
  kem.shared_secret.wipe();
  step.kem_ciphertext = kem.ciphertext;
  step.root_key = root.root_key;
  step.chain_key = root.chain_key;
  generate_key_pair(step.public_key, step.secret_key);
  fault_point("ratchet_session_encrypt.send_step");
}

// Ciphertext then tag, into `body` (the caller's buffer, plaintext.size() + 16 bytes). A
// plaintext that partly overlaps the ciphertext's place is sealed aside and copied.
void seal_message_body(const MessageKeys& keys, std::span<const std::uint8_t> header,
                       std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> body) {
  std::vector<std::uint8_t> staged;
  std::span<std::uint8_t> sealed = body;
  if (overlap_apart(plaintext, body.first(plaintext.size()))) {
    staged.resize(body.size());
    sealed = staged;
  }
  // The length was checked against the limit before anything was derived.
  if (!platform::aes256_gcm_encrypt(keys.aes_key, keys.nonce, header, plaintext, sealed.first(plaintext.size()),
                                    sealed.last<GCM_TAG_BYTES>()))
    fault("AES-256-GCM refused a message within its limit");
  if (!staged.empty()) std::ranges::copy(staged, body.begin());
}

// Every refusal that depends only on the arguments (-2 for a message beyond AES-GCM's limit,
// then -3 for a header or body buffer too small for what this call would write) is decided
// before anything changes, so that a caller who retries with more room gets the same
// message number, and on the initiator's first call the KEM step whose ciphertext the peer
// needs, instead of a session the peer can no longer follow. The message is then sealed
// straight into ct_out, and only then is the step stored.
int encrypt_message(RatchetSession& session, std::span<const std::uint8_t> plaintext, const Output& header_out,
                    const Output& body_out) {
  if (session.established != FLAG_SET) return ERR_OPERATION_FAILED;
  if (plaintext.size() > GCM_MAX_PLAINTEXT_BYTES) return ERR_OPERATION_FAILED;
  const bool kem_step = session.is_responder == FLAG_CLEAR && session.send_count == 0;
  const std::size_t header_length = kem_step ? RATCHET_HEADER_KEM_BYTES : RATCHET_HEADER_BYTES;
  const std::size_t body_length = plaintext.size() + GCM_TAG_BYTES;
  if (header_length > header_out.capacity || body_length > body_out.capacity) return ERR_BUFFER_TOO_SMALL;

  std::optional<SendStep> kem;
  if (kem_step) send_ratchet_step(session, kem.emplace());
  ChainStep step = kdf_chain(kem ? kem->chain_key : session.sending_chain_key);
  const std::uint32_t message_number = session.send_count;
  const MessageKeys keys = expand_message_key(step.message_key, message_number);
  step.message_key.wipe();

  std::optional<KemCiphertextView> kem_view;
  if (kem) kem_view = KemCiphertextView(kem->kem_ciphertext);
  const auto header = encode_ratchet_header(message_number, session.prev_chain_length,
                                            kem ? kem->public_key : session.public_key, kem_view);
  fault_point("ratchet_session_encrypt");  // the message's keys held, nothing written yet
  seal_message_body(keys, header, plaintext, std::span(body_out.data, body_length));

  if (kem) {
    session.root_key = kem->root_key;
    session.public_key = kem->public_key;
    session.secret_key = kem->secret_key;
  }
  session.sending_chain_key = step.chain_key;
  session.send_count = message_number + 1;
  header_out.write(header);
  *body_out.length = body_length;
  return 0;
}

// ---- receiving ----

// The session fields a decrypt may change, besides the skipped-key store.
struct ReceiveState {
  Key32 root_key;
  Key32 receiving_chain_key;
  PublicKeyBytes peer_public_key;
  std::uint32_t recv_count;
  std::uint32_t prev_chain_length;
  std::uint8_t receiving_chain_ready;
};

// Everything one decrypt would change. A decrypt either takes one stored key or records new
// ones, never both.
struct PendingReceive {
  explicit PendingReceive(const RatchetSession& session)
      : state{session.root_key, session.receiving_chain_key, session.peer_public_key, session.recv_count,
              session.prev_chain_length, session.receiving_chain_ready} {}

  ReceiveState state;
  std::optional<SkippedKeyId> taken;  // the stored key that serves this message
  std::vector<SkippedKey> added;      // keys to store, in the order their messages were passed over
};

enum class SkipOutcome { kDone, kTooManySkippedMessages };

// Steps the receiving chain up to `target`, recording the key of every message passed over.
// Refuses a distance over MAX_SKIP. However many keys the session holds, a skip is not
// refused: storing them at the commit drops the oldest once MAX_SKIP are held.
SkipOutcome skip_message_keys(PendingReceive& pending, std::uint32_t target) {
  ReceiveState& state = pending.state;
  if (target <= state.recv_count) return SkipOutcome::kDone;
  if (target - state.recv_count > MAX_SKIP) return SkipOutcome::kTooManySkippedMessages;

  const PeerKeyPrefix prefix = peer_key_prefix(state.peer_public_key);
  // Reserved first, so that no key is held in registers across an allocation (see
  // SkippedKeyStore::store).
  pending.added.reserve(pending.added.size() + (target - state.recv_count));
  Key32 chain_key = state.receiving_chain_key;
  for (std::uint32_t number = state.recv_count; number < target; ++number) {
    ChainStep step = kdf_chain(chain_key);
    chain_key = step.chain_key;
    pending.added.push_back(SkippedKey{{prefix, number}, step.message_key});
  }
  state.receiving_chain_key = chain_key;
  state.recv_count = target;
  return SkipOutcome::kDone;
}

// The receive-side KEM step: a new root key and receiving chain from the header's
// ciphertext, and the sender's key as the new peer key. The own key pair stays.
Key32 receive_ratchet_step(const RatchetSession& session, ReceiveState& state, KemCiphertextView kem_ciphertext,
                           PublicKeyView sender_public_key) {
  Key32 shared_secret = decapsulate_with(session.secret_key, kem_ciphertext);
  fault_point("ratchet_session_decrypt.receive_step");
  const RootStep root = kdf_root(state.root_key, shared_secret);
  shared_secret.wipe();
  state.root_key = root.root_key;
  std::ranges::copy(sender_public_key, state.peer_public_key.begin());
  return root.chain_key;
}

// The message key for this header: a stored one, or the next on the receiving chain after
// any KEM step and skip. Nothing when a skip is refused, and nothing for a chain message
// while no KEM shared secret has given the receiving chain: until the initiator's first
// message arrives, a responder's receiving chain is 32 zero bytes, so anyone could compute
// its keys, forge messages on it and fill the skipped-key store with junk.
std::optional<Key32> receive_message_key(const RatchetSession& session, const RatchetHeader& header,
                                         PendingReceive& pending) {
  const SkippedKeyId id{peer_key_prefix(header.sender_public_key), header.message_number};
  if (const Key32* stored = session.skipped_keys.find(id)) {
    pending.taken = id;
    return *stored;
  }

  ReceiveState& state = pending.state;
  if (header.kem_ciphertext) {
    if (skip_message_keys(pending, header.prev_chain_length) != SkipOutcome::kDone) return std::nullopt;
    state.recv_count = 0;
    state.prev_chain_length = session.send_count;
    state.receiving_chain_key = receive_ratchet_step(session, state, *header.kem_ciphertext, header.sender_public_key);
    state.receiving_chain_ready = FLAG_SET;
  } else if (state.receiving_chain_ready != FLAG_SET) {
    return std::nullopt;
  }
  if (skip_message_keys(pending, header.message_number) != SkipOutcome::kDone) return std::nullopt;
  ChainStep step = kdf_chain(state.receiving_chain_key);
  state.receiving_chain_key = step.chain_key;
  state.recv_count = header.message_number + 1;
  return step.message_key;
}

// The plaintext, or nothing when the body does not authenticate (the "AES-GCM decrypt
// failed" case), is shorter than its tag, or is beyond AES-GCM's limit on a message, or the
// header (the associated data) beyond its limit of 2^61 - 1 bytes. Below that, a header of
// any length is authenticated, not refused. The plaintext wipes itself when released, so a
// refused message leaves no copy behind either.
std::optional<SecretBuffer> decrypt_message_body(KeyView aes_key, const Nonce& nonce,
                                                 std::span<const std::uint8_t> body,
                                                 std::span<const std::uint8_t> associated_data) {
  if (body.size() < GCM_TAG_BYTES) return std::nullopt;
  const std::size_t plaintext_length = body.size() - GCM_TAG_BYTES;
  if (plaintext_length > GCM_MAX_PLAINTEXT_BYTES) return std::nullopt;  // before allocating for it
  SecretBuffer plaintext(plaintext_length);
  if (!platform::aes256_gcm_decrypt(aes_key, nonce, associated_data, body.first(plaintext_length),
                                    body.last<GCM_TAG_BYTES>(), plaintext.span()))
    return std::nullopt;
  return plaintext;
}

void commit(RatchetSession& session, PendingReceive& pending) {
  const ReceiveState& state = pending.state;
  session.root_key = state.root_key;
  session.receiving_chain_key = state.receiving_chain_key;
  session.peer_public_key = state.peer_public_key;
  session.recv_count = state.recv_count;
  session.prev_chain_length = state.prev_chain_length;
  session.receiving_chain_ready = state.receiving_chain_ready;
  if (pending.taken) session.skipped_keys.erase(*pending.taken);
  for (const auto& [id, key] : pending.added) session.skipped_keys.store(id, key);
}

// Commits to the session only on success. The size check follows authentication (a forged
// message with a small buffer is -2) but precedes the commit, so that a message refused
// with -3 is not used up: the caller, told nothing was written, retries with more room.
int decrypt_message(RatchetSession& session, std::span<const std::uint8_t> header_bytes,
                    std::span<const std::uint8_t> body, std::span<std::uint8_t> out) {
  if (session.established != FLAG_SET) return ERR_OPERATION_FAILED;
  const auto header = parse_ratchet_header(header_bytes);
  if (!header) return ERR_OPERATION_FAILED;

  PendingReceive pending(session);
  std::optional<Key32> message_key = receive_message_key(session, *header, pending);
  if (!message_key) return ERR_OPERATION_FAILED;
  const MessageKeys keys = expand_message_key(*message_key, header->message_number);
  message_key.reset();
  auto plaintext = decrypt_message_body(keys.aes_key, keys.nonce, body, header_bytes);
  if (!plaintext) return ERR_OPERATION_FAILED;
  fault_point("ratchet_session_decrypt");  // the plaintext held, nothing committed yet

  if (plaintext->size() > out.size()) return ERR_BUFFER_TOO_SMALL;
  const std::size_t length = plaintext->size();
  commit(session, pending);
  plaintext->hand_over(out.data());
  return static_cast<int>(length);
}

}  // namespace

extern "C" int quorvantis_ratchet_session_encrypt(RatchetSession* session, const uint8_t* plaintext, size_t pt_len,
                                                  uint8_t* header_out, size_t header_cap, size_t* header_len_out,
                                                  uint8_t* ct_out, size_t ct_cap, size_t* ct_len_out) noexcept {
  if (session == nullptr || plaintext == nullptr || header_out == nullptr || header_len_out == nullptr ||
      ct_out == nullptr || ct_len_out == nullptr)
    return ERR_INVALID_ARGUMENT;
  return guarded([&] {
    return encrypt_message(*session, std::span(plaintext, pt_len), Output{header_out, header_cap, header_len_out},
                           Output{ct_out, ct_cap, ct_len_out});
  });
}

extern "C" int quorvantis_ratchet_session_decrypt(RatchetSession* session, const uint8_t* header, size_t header_len,
                                                  const uint8_t* ciphertext, size_t ct_len, uint8_t* out,
                                                  size_t out_cap) noexcept {
  if (ct_len == 0 || header_len == 0 || session == nullptr || header == nullptr || ciphertext == nullptr ||
      out == nullptr)
    return ERR_INVALID_ARGUMENT;
  // A plaintext whose length the int result could not carry is refused before any work.
  if (ct_len > MAX_REPORTABLE_BYTES + GCM_TAG_BYTES) return ERR_INVALID_ARGUMENT;
  return guarded([&] {
    return decrypt_message(*session, std::span(header, header_len), std::span(ciphertext, ct_len),
                           std::span(out, out_cap));
  });
}
