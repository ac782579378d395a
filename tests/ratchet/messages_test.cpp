// Message encryption and decryption through the public C interface.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>

#include "getentropy_control.h"
#include "ratchet/conversation.hpp"
#include "support/page_edge.hpp"

namespace qv::ratchet::test {
namespace {

constexpr int kFailed = QUORVANTIS_ERR_OPERATION_FAILED;
constexpr std::size_t kHeader = QUORVANTIS_RATCHET_HEADER_BYTES;
constexpr std::size_t kHeaderKem = QUORVANTIS_RATCHET_HEADER_KEM_BYTES;

void set_message_number(Message& m, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) m.header[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
}

class RatchetMessages : public testing::Test {
 protected:
  RatchetSession* alice() { return c_.alice.get(); }
  RatchetSession* bob() { return c_.bob.get(); }

  // Decrypts and expects the text back.
  void deliver(RatchetSession* to, const Message& m, std::string_view text) {
    const Received r = receive(to, m);
    EXPECT_EQ(r.status, static_cast<int>(text.size()));
    EXPECT_EQ(r.text, text);
  }
  // Expects a -2 that leaves the session exactly as it was.
  void refuse(RatchetSession* to, const Message& m) {
    const Snapshot before = snapshot(to);
    EXPECT_EQ(receive(to, m).status, kFailed);
    EXPECT_TRUE(snapshot(to) == before);
  }

  Conversation c_ = handshake();
};

// Either side may send first; the initiator's first message carries the one further KEM
// step, and the responder then reports how many messages it had sent on its old chain.
TEST(RatchetConversation, BothOrdersOfFirstSender) {
  for (const bool responder_first : {true, false}) {
    SCOPED_TRACE(responder_first ? "responder first" : "initiator first");
    Conversation c = handshake();
    std::vector<Message> from_bob;
    if (responder_first) {
      for (const char* text : {"b0", "b1"}) from_bob.push_back(send(c.bob.get(), text));
      EXPECT_EQ(receive(c.alice.get(), from_bob[0]).text, "b0");
      EXPECT_EQ(receive(c.alice.get(), from_bob[1]).text, "b1");
    }
    const Message a0 = send(c.alice.get(), "a0"), a1 = send(c.alice.get(), "a1");
    ASSERT_EQ(a0.header.size(), kHeaderKem);
    EXPECT_EQ(a0.header[0], 0x01);
    EXPECT_EQ(message_number(a0), 0u);
    ASSERT_EQ(a1.header.size(), kHeader);
    EXPECT_EQ(a1.header[0], 0x00);
    EXPECT_EQ(message_number(a1), 1u);
    EXPECT_EQ(header_public_key(a1), header_public_key(a0));
    EXPECT_NE(header_public_key(a0), c.alice_first_public_key);
    EXPECT_EQ(prev_chain_length(a1), 0u);
    EXPECT_EQ(receive(c.bob.get(), a0).text, "a0");
    EXPECT_EQ(receive(c.bob.get(), a1).text, "a1");

    const Message b = send(c.bob.get(), "after");
    EXPECT_EQ(b.header.size(), kHeader);
    EXPECT_EQ(b.header[0], 0x00);
    EXPECT_EQ(message_number(b), responder_first ? 2u : 0u);
    EXPECT_EQ(prev_chain_length(b), responder_first ? 2u : 0u);
    EXPECT_EQ(header_public_key(b), c.bob_public_key);
    EXPECT_EQ(receive(c.alice.get(), b).text, "after");
    EXPECT_EQ(receive(c.bob.get(), send(c.alice.get(), "a2")).text, "a2");
  }
}

TEST_F(RatchetMessages, OutOfOrderWithinAChain) {
  const Message m0 = send(bob(), "zero"), m1 = send(bob(), "one"), m2 = send(bob(), "two");
  deliver(alice(), m0, "zero");
  deliver(alice(), m2, "two");
  const Snapshot after_two = snapshot(alice());
  EXPECT_EQ(after_two.recv_count, 3u);
  ASSERT_EQ(after_two.skipped.size(), 1u);
  EXPECT_EQ(std::get<1>(after_two.skipped[0]), 1u);
  deliver(alice(), m1, "one");
  EXPECT_TRUE(snapshot(alice()).skipped.empty());
  // Replays: each key is gone once used.
  for (const Message* m : {&m0, &m1, &m2}) refuse(alice(), *m);
}

// The initiator's later messages cannot be read before its first, which alone carries the
// KEM ciphertext; refused, they stay deliverable.
TEST_F(RatchetMessages, InitiatorMessagesWaitForTheKemMessage) {
  const Message a0 = send(alice(), "first"), a1 = send(alice(), "second");
  refuse(bob(), a1);
  deliver(bob(), a0, "first");
  deliver(bob(), a1, "second");
}

// One decrypt advances a chain by at most 1000 messages, and the store holds at most 1000
// keys: a skip that needs more room than is free drops the oldest stored keys to make it.
// The same on the initiator's receiving chain and on the responder's, made by its
// receive-side KEM step.
TEST(RatchetSkipLimits, FarAheadIsRefusedAndAFullStoreDropsTheOldest) {
  for (const bool kem_step : {false, true}) {
    SCOPED_TRACE(kem_step ? "responder, after its receive-side KEM step" : "initiator");
    Conversation c = handshake();
    RatchetSession* const from = kem_step ? c.alice.get() : c.bob.get();
    RatchetSession* const to = kem_step ? c.bob.get() : c.alice.get();
    const auto deliver = [&](const Message& m) { EXPECT_EQ(receive(to, m).text, "m"); };
    const auto refuse = [&](const Message& m) {
      const Snapshot before = snapshot(to);
      EXPECT_EQ(receive(to, m).status, kFailed);
      EXPECT_TRUE(snapshot(to) == before);
    };
    const auto stored = [&] { return snapshot(to).skipped.size(); };
    std::vector<Message> m;
    for (int i = 0; i < 1007; ++i) m.push_back(send(from, "m"));

    deliver(m[0]);        // the KEM message on the responder's side
    refuse(m[1002]);      // 1001 ahead
    deliver(m[1001]);     // 1000 ahead
    EXPECT_EQ(stored(), 1000u);
    deliver(m[1002]);     // next: no skip
    deliver(m[501]);      // from the store: one place free
    EXPECT_EQ(stored(), 999u);
    deliver(m[1006]);     // three keys stored, the two oldest dropped
    EXPECT_EQ(stored(), 1000u);
    refuse(m[1]);
    refuse(m[2]);
    for (const std::size_t i : {3, 1003, 1004, 1005, 1000}) deliver(m[i]);
    EXPECT_EQ(stored(), 995u);
  }
}

// Lost messages never stop a session. After 1000 lost messages (each one before a message
// that arrives) the store is full; one more loss drops the key of the first lost message,
// and every message after it still decrypts.
TEST_F(RatchetMessages, LostMessagesNeverStopTheSession) {
  std::vector<Message> lost;
  for (int k = 0; k <= 1000; ++k) {
    lost.push_back(send(bob(), "lost"));
    deliver(alice(), send(bob(), "arrived"), "arrived");
  }
  EXPECT_EQ(snapshot(alice()).skipped.size(), 1000u);
  for (int i = 0; i < 20; ++i) deliver(alice(), send(bob(), "in order"), "in order");
  refuse(alice(), lost.front());  // its key was dropped
  deliver(alice(), lost.back(), "lost");
  EXPECT_EQ(snapshot(alice()).skipped.size(), 999u);
}

// A refused encrypt leaves the session exactly as it was and draws no randomness, whatever
// it refuses: the retry with room is the same message, on the initiator's first call the
// one that carries the KEM ciphertext. A plaintext over AES-GCM's limit (2^36 - 32 bytes,
// as OpenSSL enforces it) is -2 before any capacity is looked at, and is never read.
TEST_F(RatchetMessages, EncryptRefusalsChangeNothing) {
  constexpr int kTooSmall = QUORVANTIS_ERR_BUFFER_TOO_SMALL;
  constexpr std::size_t kGcmLimit = (std::size_t{1} << 36) - 32;
  const std::string text = "hello";
  const auto* pt = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t body = text.size() + 16;
  const struct {
    const char* what;
    RatchetSession* from;
    std::size_t pt_len, header_cap, ct_cap;
    int status;
  } cases[] = {
      {"initiator's first, header one short", alice(), text.size(), kHeaderKem - 1, body, kTooSmall},
      {"initiator's first, body one short", alice(), text.size(), kHeaderKem, body - 1, kTooSmall},
      {"responder, header one short", bob(), text.size(), kHeader - 1, body, kTooSmall},
      {"responder, body one short", bob(), text.size(), kHeader, body - 1, kTooSmall},
      {"the longest message, small body buffer", bob(), kGcmLimit, kHeader, body, kTooSmall},
      {"one byte over the limit, room enough", bob(), kGcmLimit + 1, kHeader, SIZE_MAX, kFailed},
      {"2^36 bytes, no room at all", alice(), std::size_t{1} << 36, 0, 0, kFailed},
      {"SIZE_MAX bytes", alice(), SIZE_MAX, kHeaderKem, SIZE_MAX, kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes header(kHeaderKem, kUntouched), ct(body, kUntouched);
    std::size_t header_len = 7, ct_len = 7;
    const Snapshot before = snapshot(c.from);
    qv_getentropy_reset();
    EXPECT_EQ(quorvantis_ratchet_session_encrypt(c.from, pt, c.pt_len, header.data(), c.header_cap, &header_len,
                                                 ct.data(), c.ct_cap, &ct_len),
              c.status);
    EXPECT_EQ(qv_getentropy_calls(), 0u);
    EXPECT_TRUE(untouched(header) && untouched(ct));
    EXPECT_EQ(header_len + ct_len, 14u);
    EXPECT_TRUE(snapshot(c.from) == before);
  }

  const Message a0 = send(alice(), text), b0 = send(bob(), text);
  EXPECT_EQ(a0.header.size(), kHeaderKem);
  EXPECT_EQ(message_number(a0), 0u);
  EXPECT_EQ(message_number(b0), 0u);
  deliver(bob(), a0, text);
  deliver(bob(), send(alice(), "a1"), "a1");
  deliver(alice(), b0, text);
  EXPECT_TRUE(snapshot(alice()).skipped.empty() && snapshot(bob()).skipped.empty());
}

// A -3 from decrypt writes nothing and uses nothing up: the same message with room then
// decrypts, whether it is next on its chain, served from the store or the one that makes the
// KEM step. Authentication still comes first: a damaged message with a small buffer is -2.
TEST_F(RatchetMessages, PlaintextBufferTooSmallKeepsTheMessage) {
  const Message kem = send(alice(), "the KEM message");
  std::vector<Message> m;
  for (const char* text : {"zero", "one, stored", "two", "three, next"}) m.push_back(send(bob(), text));
  deliver(alice(), m[0], "zero");
  deliver(alice(), m[2], "two");
  Message damaged = m[3];
  damaged.body[0] ^= 1;
  const struct {
    const char* what;
    RatchetSession* to;
    const Message* message;
    std::string text;
    int status;
  } cases[] = {
      {"KEM step", bob(), &kem, "the KEM message", QUORVANTIS_ERR_BUFFER_TOO_SMALL},
      {"stored key", alice(), &m[1], "one, stored", QUORVANTIS_ERR_BUFFER_TOO_SMALL},
      {"next on the chain", alice(), &m[3], "three, next", QUORVANTIS_ERR_BUFFER_TOO_SMALL},
      {"damaged", alice(), &damaged, "three, next", kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(c.text.size(), kUntouched);
    const Snapshot before = snapshot(c.to);
    EXPECT_EQ(quorvantis_ratchet_session_decrypt(c.to, c.message->header.data(), c.message->header.size(),
                                                 c.message->body.data(), c.message->body.size(), out.data(),
                                                 c.text.size() - 1),
              c.status);
    EXPECT_TRUE(untouched(out));
    EXPECT_TRUE(snapshot(c.to) == before);
  }
  deliver(bob(), kem, "the KEM message");
  deliver(alice(), m[1], "one, stored");
  deliver(alice(), m[3], "three, next");
  EXPECT_TRUE(snapshot(alice()).skipped.empty());
  refuse(alice(), m[3]);  // used up once delivered
}

// A header longer than GCM lets associated data be (2^61 - 1 bytes) is refused before any
// of it past its fields is read, and changes nothing: here the header's own bytes lie
// before an inaccessible page. The message then decrypts as it is. (A header longer than
// 2^36 bytes is read: see peer_test.cpp.)
TEST_F(RatchetMessages, HeadersBeyondGcmsLimitAreRefusedUnread) {
  const Message kem = send(alice(), "the KEM message");
  const Message b0 = send(bob(), "zero"), b1 = send(bob(), "one, after a skip");
  const struct {
    const char* what;
    RatchetSession* to;
    const Message* message;
    std::string text;
  } cases[] = {{"KEM step", bob(), &kem, "the KEM message"}, {"chain step past a skip", alice(), &b1, "one, after a skip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qv::test::PageEdge header(c.message->header);
    const Snapshot before = snapshot(c.to);
    for (const std::size_t header_len : {std::size_t{1} << 61, SIZE_MAX}) {
      Bytes out(64, kUntouched);
      EXPECT_EQ(quorvantis_ratchet_session_decrypt(c.to, header.data(), header_len, c.message->body.data(),
                                                   c.message->body.size(), out.data(), out.size()),
                kFailed);
      EXPECT_TRUE(untouched(out));
      EXPECT_TRUE(snapshot(c.to) == before);
    }
    deliver(c.to, *c.message, c.text);
  }
  deliver(alice(), b0, "zero");
}

TEST_F(RatchetMessages, EmptyPlaintext) {
  const std::uint8_t nothing = 0;
  Bytes header(kHeaderKem), body(16);
  std::size_t header_len = 0, body_len = 0;
  ASSERT_EQ(quorvantis_ratchet_session_encrypt(bob(), &nothing, 0, header.data(), header.size(), &header_len,
                                               body.data(), body.size(), &body_len),
            0);
  EXPECT_EQ(body_len, 16u);
  Bytes out(8, kUntouched);
  EXPECT_EQ(quorvantis_ratchet_session_decrypt(alice(), header.data(), header_len, body.data(), body_len, out.data(),
                                               0),
            0);
  EXPECT_TRUE(untouched(out));
}

TEST_F(RatchetMessages, EncryptArgumentRules) {
  const std::uint8_t pt[4] = {1, 2, 3, 4};
  Bytes header(kHeaderKem, kUntouched), body(20, kUntouched);
  std::size_t header_len = 7, body_len = 7;
  const Snapshot before = snapshot(alice());
  const struct {
    const char* what;
    RatchetSession* session;
    const std::uint8_t* pt;
    std::size_t pt_len;
    std::uint8_t* header;
    std::size_t* header_len;
    std::uint8_t* body;
    std::size_t* body_len;
  } cases[] = {
      {"session", nullptr, pt, 4, header.data(), &header_len, body.data(), &body_len},
      {"plaintext", alice(), nullptr, 4, header.data(), &header_len, body.data(), &body_len},
      {"plaintext, length 0", alice(), nullptr, 0, header.data(), &header_len, body.data(), &body_len},
      {"header_out", alice(), pt, 4, nullptr, &header_len, body.data(), &body_len},
      {"header_len_out", alice(), pt, 4, header.data(), nullptr, body.data(), &body_len},
      {"ct_out", alice(), pt, 4, header.data(), &header_len, nullptr, &body_len},
      {"ct_len_out", alice(), pt, 4, header.data(), &header_len, body.data(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " NULL");
    EXPECT_EQ(quorvantis_ratchet_session_encrypt(c.session, c.pt, c.pt_len, c.header, kHeaderKem, c.header_len, c.body,
                                                 20, c.body_len),
              QUORVANTIS_ERR_INVALID_ARGUMENT);
  }
  EXPECT_TRUE(untouched(header) && untouched(body));
  EXPECT_EQ(header_len + body_len, 14u);
  EXPECT_TRUE(snapshot(alice()) == before);
}

TEST_F(RatchetMessages, DecryptArgumentRules) {
  const Message m = send(bob(), "text");
  Bytes out(16, kUntouched);
  const struct {
    const char* what;
    RatchetSession* session;
    const std::uint8_t* header;
    std::size_t header_len;
    const std::uint8_t* body;
    std::size_t body_len;
    std::uint8_t* out;
  } cases[] = {
      {"session NULL", nullptr, m.header.data(), m.header.size(), m.body.data(), m.body.size(), out.data()},
      {"header NULL", alice(), nullptr, m.header.size(), m.body.data(), m.body.size(), out.data()},
      {"ciphertext NULL", alice(), m.header.data(), m.header.size(), nullptr, m.body.size(), out.data()},
      {"out NULL", alice(), m.header.data(), m.header.size(), m.body.data(), m.body.size(), nullptr},
      {"header_len 0", alice(), m.header.data(), 0, m.body.data(), m.body.size(), out.data()},
      {"ct_len 0", alice(), m.header.data(), m.header.size(), m.body.data(), 0, out.data()},
      // A plaintext longer than an int can report; refused before anything is read.
      {"ct_len 2^31 + 16", alice(), m.header.data(), m.header.size(), m.body.data(), std::size_t{INT_MAX} + 17,
       out.data()},
  };
  const Snapshot before = snapshot(alice());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quorvantis_ratchet_session_decrypt(c.session, c.header, c.header_len, c.body, c.body_len, c.out, 16),
              QUORVANTIS_ERR_INVALID_ARGUMENT);
  }
  EXPECT_TRUE(untouched(out));
  EXPECT_TRUE(snapshot(alice()) == before);
  deliver(alice(), m, "text");
}

// Malformed input is refused with -2 and changes nothing.
TEST_F(RatchetMessages, MalformedMessages) {
  const Message a0 = send(alice(), "kem"), m = send(bob(), "text");
  Message short_header = m, short_kem_header = a0, short_body = m, padded_header = m;
  short_header.header.resize(kHeader - 1);
  short_kem_header.header.resize(kHeaderKem - 1);
  short_body.body.resize(15);
  // Trailing header bytes are associated data, so they break authentication.
  padded_header.header.resize(kHeader + 7, 0);
  for (const Message* bad : {&short_header, &short_body, &padded_header}) refuse(alice(), *bad);
  refuse(bob(), short_kem_header);
  deliver(alice(), m, "text");
  deliver(bob(), a0, "kem");
}

TEST(RatchetConversation, NothingBeforeAliceFinish) {
  Bytes pk(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  const Session alice(quorvantis_ratchet_session_new_alice(pk.data(), pk.size()));
  ASSERT_TRUE(alice);
  const Conversation other = handshake();
  const Message m = send(other.bob.get(), "not yet");
  const Snapshot before = snapshot(alice.get());

  const std::uint8_t pt[1] = {0};
  Bytes header(QUORVANTIS_RATCHET_HEADER_KEM_BYTES), body(17);
  std::size_t header_len = 0, body_len = 0;
  EXPECT_EQ(quorvantis_ratchet_session_encrypt(alice.get(), pt, 1, header.data(), header.size(), &header_len,
                                               body.data(), body.size(), &body_len),
            kFailed);
  EXPECT_EQ(receive(alice.get(), m).status, kFailed);
  EXPECT_TRUE(snapshot(alice.get()) == before);
}

// After each kind of forged or damaged message the session is exactly as before, so the
// genuine messages, stored or next in line, still decrypt.
TEST_F(RatchetMessages, RollbackAfterForgedMessages) {
  std::vector<Message> m;
  // append, not "m" + ...: gcc 12 at -O3 warns falsely (-Wrestrict) on a literal plus a temporary.
  for (int i = 0; i < 6; ++i) m.push_back(send(bob(), std::string("m").append(std::to_string(i))));
  deliver(alice(), m[0], "m0");
  deliver(alice(), m[3], "m3");  // keys of 1 and 2 stored; 4 is next

  std::mt19937 random(6);
  const auto random_bytes = [&](std::size_t n) {
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  };
  const std::pair<const char*, std::function<Message()>> forgeries[] = {
      {"tampered body, next message", [&] { Message f = m[4]; f.body[0] ^= 1; return f; }},
      {"tampered body, stored message", [&] { Message f = m[1]; f.body.back() ^= 1; return f; }},
      {"tampered public key in the header", [&] { Message f = m[4]; f.header[9] ^= 1; return f; }},
      {"tampered message number", [&] { Message f = m[4]; set_message_number(f, 5); return f; }},
      {"flagged header, random KEM ciphertext and public key",
       [&] {
         Message f = m[4];
         f.header = random_bytes(kHeaderKem);
         f.header[0] = 0x01;
         f.header.resize(kHeaderKem);
         set_message_number(f, 4);
         return f;
       }},
      {"far ahead, within the store", [&] { Message f = m[4]; set_message_number(f, 4 + 997); return f; }},
      {"far ahead, past the store", [&] { Message f = m[4]; set_message_number(f, 4 + 1000); return f; }},
      {"replay of a received message", [&] { return m[3]; }},
  };
  for (const auto& [what, forge] : forgeries) {
    SCOPED_TRACE(what);
    refuse(alice(), forge());
  }
  deliver(alice(), m[1], "m1");
  deliver(alice(), m[2], "m2");
  deliver(alice(), m[5], "m5");
  deliver(alice(), m[4], "m4");
  EXPECT_TRUE(snapshot(alice()).skipped.empty());
}

}  // namespace
}  // namespace qv::ratchet::test
