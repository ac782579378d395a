// A fault inside a guarded ratchet export (as a failing Kyber-768 would raise): the export
// returns NULL or -2 with its outputs untouched, a session is left exactly as it was, and
// the next call works.
#include <gtest/gtest.h>

#include "fault_injection.h"
#include "ratchet/conversation.hpp"

namespace qv::ratchet::test {
namespace {

// These are the exact Kyber-768 key and ciphertext lengths. Every call below passes them
// unchanged, so argument checks cannot refuse a call before the armed site is reached.
constexpr std::size_t kPk = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES;
constexpr std::size_t kCt = QUORVANTIS_KYBER_CIPHERTEXT_BYTES;

// Runs `call` with `site` armed, its fault report kept off the test output.
template <class Call>
auto with_fault_at(const char* site, Call call) {
  qv_fault_arm(site, 0);
  // Stderr is captured only around the call. That way the report checked below belongs to this
  // fault, and no fault output reaches the test log.
  testing::internal::CaptureStderr();
  // The result type is deduced from the lambda, so the same helper serves the constructors that
  // return pointers and the exports that return status codes.
  auto result = call();
  const std::string report = testing::internal::GetCapturedStderr();
  // Exactly one firing proves the armed site was reached. Zero means the call failed or returned
  // before the fault point, and the test would then prove nothing about the fault path.
  EXPECT_EQ(qv_fault_fired(), 1u) << site << " was never reached";
  EXPECT_NE(report.find(std::string("injected fault at ") + site), std::string::npos) << report;
  return result;
}

TEST(RatchetFaults, ConstructorsReturnNullAndWriteNothing) {
  // The faulted holder constructor returns nullptr. The unarmed call right after it succeeds,
  // which shows the fault leaves nothing behind.
  EXPECT_EQ(with_fault_at("ratchet_new", [] { return quorvantis_ratchet_new(); }), nullptr);
  Ratchet* holder = quorvantis_ratchet_new();
  EXPECT_NE(holder, nullptr);
  quorvantis_ratchet_free(holder);

  // The key buffer is prefilled with kUntouched, so untouched() can tell whether the faulted
  // constructor wrote any of it.
  Bytes alice_pk(kPk, kUntouched);
  EXPECT_EQ(with_fault_at("ratchet_session_new_alice",
                          [&] { return quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk); }),
            nullptr);
  EXPECT_TRUE(untouched(alice_pk));
  // The same buffer is retried unarmed; this session is the initiator used for the rest of the
  // test.
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk));
  ASSERT_TRUE(alice);

  // Both ct and bob_pk are outputs of the responder constructor, and a faulted call must leave
  // both unwritten.
  Bytes ct(kCt, kUntouched), bob_pk(kPk, kUntouched);
  EXPECT_EQ(with_fault_at("ratchet_session_new_bob",
                          [&] {
                            return quorvantis_ratchet_session_new_bob(alice_pk.data(), kPk, ct.data(), kCt,
                                                                      bob_pk.data(), kPk);
                          }),
            nullptr);
  EXPECT_TRUE(untouched(ct) && untouched(bob_pk));
  const Session bob(quorvantis_ratchet_session_new_bob(alice_pk.data(), kPk, ct.data(), kCt, bob_pk.data(), kPk));
  ASSERT_TRUE(bob);

  // The state is taken before the faulted finish, so the comparison afterwards covers the whole
  // session and not just the return code.
  const Snapshot before = snapshot(alice.get());
  EXPECT_EQ(with_fault_at("ratchet_session_alice_finish",
                          [&] {
                            return quorvantis_ratchet_session_alice_finish(alice.get(), ct.data(), kCt,
                                                                           bob_pk.data(), kPk);
                          }),
            QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(snapshot(alice.get()) == before);
  // The same finish with the same ciphertext and key now succeeds, so the faulted attempt used
  // nothing up. A message from the responder then decrypts.
  ASSERT_EQ(quorvantis_ratchet_session_alice_finish(alice.get(), ct.data(), kCt, bob_pk.data(), kPk), 0);
  EXPECT_EQ(receive(alice.get(), send(bob.get(), "after the fault")).text, "after the fault");
}

// A fault in either KEM step (which compute everything before they touch the session), or
// once a chain message's keys are derived: -2, nothing written, the session as it was. The
// same message then goes through.
TEST(RatchetFaults, MessagesLeaveTheSessionAsItWas) {
  // Each case pairs the encrypt and decrypt fault sites for one direction. The initiator's first
  // message passes through the KEM step sites; the responder's message passes through the plain
  // chain sites.
  const struct {
    const char* encrypt_site;
    const char* decrypt_site;
    bool from_initiator;
  } cases[] = {
      {"ratchet_session_encrypt.send_step", "ratchet_session_decrypt.receive_step", true},
      {"ratchet_session_encrypt", "ratchet_session_decrypt", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.encrypt_site);
    const Conversation c = handshake();
    RatchetSession* from = k.from_initiator ? c.alice.get() : c.bob.get();
    RatchetSession* to = k.from_initiator ? c.bob.get() : c.alice.get();
    const std::string text = "after the fault";
    // The header buffer fits the larger KEM header, and the body has room for the text plus the
    // 16-byte GCM tag, so capacity cannot be why the call fails.
    Bytes header(QUORVANTIS_RATCHET_HEADER_KEM_BYTES, kUntouched), body(text.size() + 16, kUntouched);
    // Both lengths start at 7; if their sum is still 14 afterwards, neither length output was
    // written.
    std::size_t header_len = 7, body_len = 7;
    const Snapshot sender_before = snapshot(from);
    EXPECT_EQ(with_fault_at(k.encrypt_site,
                            [&] {
                              return quorvantis_ratchet_session_encrypt(
                                  from, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                  header.data(), header.size(), &header_len, body.data(), body.size(), &body_len);
                            }),
              QUORVANTIS_ERR_OPERATION_FAILED);
    EXPECT_TRUE(untouched(header) && untouched(body));
    EXPECT_EQ(header_len + body_len, 14u);
    EXPECT_TRUE(snapshot(from) == sender_before);

    // Sent unarmed, the same text is still message 0, so the faulted encrypt did not advance the
    // chain. From the initiator it still carries the KEM header.
    const Message m = send(from, text);
    EXPECT_EQ(m.header.size(),
              k.from_initiator ? QUORVANTIS_RATCHET_HEADER_KEM_BYTES : QUORVANTIS_RATCHET_HEADER_BYTES);
    EXPECT_EQ(message_number(m), 0u);
    // The receiver's state is taken before the faulted decrypt, so the unarmed retry below must
    // decrypt the very same message.
    const Snapshot receiver_before = snapshot(to);
    EXPECT_EQ(with_fault_at(k.decrypt_site, [&] { return receive(to, m).status; }), QUORVANTIS_ERR_OPERATION_FAILED);
    EXPECT_TRUE(snapshot(to) == receiver_before);
    EXPECT_EQ(receive(to, m).text, text);
  }
}

}  // namespace
}  // namespace qv::ratchet::test
