/*
 * Wraps the ratchet session's C calls for tests: handshake sets up two sessions, send and receive
 * pass one message between them, and snapshot reads a session's fields directly so a test can
 * compare the state before and after a call. The wrappers record gtest failures through EXPECT and
 * return their result anyway.
 */
#include "ratchet/conversation.hpp"

#include <algorithm>

#include "ratchet/session.hpp"

namespace qv::ratchet::test {

namespace {

void append(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

Conversation handshake() {
  Conversation c = qv::test::ratchet_handshake();
  // A failed handshake is only recorded, so the test goes on with whatever state the handshake
  // left.
  EXPECT_TRUE(c.finished);
  return c;
}

Message send(RatchetSession* from, std::string_view text) {
  // The header buffer holds HEADER_KEM_BYTES and the body holds the text plus one tag; both are
  // then shrunk to the lengths that encrypt reports.
  Message m{Bytes(QUORVANTIS_RATCHET_HEADER_KEM_BYTES), Bytes(text.size() + QUORVANTIS_RATCHET_TAG_BYTES)};
  std::size_t header_len = 0, body_len = 0;
  EXPECT_EQ(quorvantis_ratchet_session_encrypt(from, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                               m.header.data(), m.header.size(), &header_len, m.body.data(),
                                               m.body.size(), &body_len),
            0);
  m.header.resize(header_len);
  m.body.resize(body_len);
  return m;
}

Received receive(RatchetSession* to, const Message& m, std::size_t out_cap) {
  std::string out(out_cap, '\0');
  const int status = quorvantis_ratchet_session_decrypt(to, m.header.data(), m.header.size(), m.body.data(),
                                                        m.body.size(), reinterpret_cast<std::uint8_t*>(out.data()),
                                                        out.size());
  // Only a positive status is taken as the plaintext length; any other status leaves the text
  // empty.
  out.resize(status > 0 ? static_cast<std::size_t>(status) : 0);
  return {status, out};
}

Bytes session_public_key(const RatchetSession* session) {
  Bytes key(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  EXPECT_EQ(quorvantis_ratchet_session_get_public_key(session, key.data(), key.size()),
            QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  return key;
}

Snapshot snapshot(const RatchetSession* s) {
  Snapshot shot{{}, s->send_count, s->recv_count, s->prev_chain_length, s->is_responder, s->established,
                s->receiving_chain_ready, {}};
  append(shot.keys, s->public_key);
  append(shot.keys, s->secret_key.span());
  append(shot.keys, s->root_key.span());
  append(shot.keys, s->sending_chain_key.span());
  append(shot.keys, s->receiving_chain_key.span());
  append(shot.keys, s->peer_public_key);
  for (const auto& [id, key] : s->skipped_keys) shot.skipped.emplace_back(id.peer_key_prefix, id.message_number, key.array());
  // Sorted, so two snapshots of the same store compare equal whatever order the store yields its
  // entries in.
  std::ranges::sort(shot.skipped);
  return shot;
}

}  // namespace qv::ratchet::test
