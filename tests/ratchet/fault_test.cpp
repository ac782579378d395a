// A fault inside a guarded ratchet export (as a failing Kyber-768 would raise): the export
// returns NULL or -2 with its outputs untouched, a session is left exactly as it was, and
// the next call works.
#include <gtest/gtest.h>

#include "fault_injection.h"
#include "ratchet/conversation.hpp"

namespace qv::ratchet::test {
namespace {

constexpr std::size_t kPk = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES;
constexpr std::size_t kCt = QUORVANTIS_KYBER_CIPHERTEXT_BYTES;

// Runs `call` with `site` armed, its fault report kept off the test output.
template <class Call>
auto with_fault_at(const char* site, Call call) {
  qv_fault_arm(site, 0);
  testing::internal::CaptureStderr();
  auto result = call();
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(qv_fault_fired(), 1u) << site << " was never reached";
  EXPECT_NE(report.find(std::string("injected fault at ") + site), std::string::npos) << report;
  return result;
}

TEST(RatchetFaults, ConstructorsReturnNullAndWriteNothing) {
  EXPECT_EQ(with_fault_at("ratchet_new", [] { return quorvantis_ratchet_new(); }), nullptr);
  Ratchet* holder = quorvantis_ratchet_new();
  EXPECT_NE(holder, nullptr);
  quorvantis_ratchet_free(holder);

  Bytes alice_pk(kPk, kUntouched);
  EXPECT_EQ(with_fault_at("ratchet_session_new_alice",
                          [&] { return quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk); }),
            nullptr);
  EXPECT_TRUE(untouched(alice_pk));
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk));
  ASSERT_TRUE(alice);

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

  const Snapshot before = snapshot(alice.get());
  EXPECT_EQ(with_fault_at("ratchet_session_alice_finish",
                          [&] {
                            return quorvantis_ratchet_session_alice_finish(alice.get(), ct.data(), kCt,
                                                                           bob_pk.data(), kPk);
                          }),
            QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(snapshot(alice.get()) == before);
  ASSERT_EQ(quorvantis_ratchet_session_alice_finish(alice.get(), ct.data(), kCt, bob_pk.data(), kPk), 0);
  EXPECT_EQ(receive(alice.get(), send(bob.get(), "after the fault")).text, "after the fault");
}

// The KEM steps compute everything before they touch the session.
TEST(RatchetFaults, KemStepsLeaveTheSessionAsItWas) {
  const Conversation c = handshake();
  const std::string text = "kem";
  Bytes header(QUORVANTIS_RATCHET_HEADER_KEM_BYTES, kUntouched), body(text.size() + 16, kUntouched);
  std::size_t header_len = 7, body_len = 7;
  const Snapshot alice_before = snapshot(c.alice.get());
  EXPECT_EQ(with_fault_at("ratchet_session_encrypt.send_step",
                          [&] {
                            return quorvantis_ratchet_session_encrypt(
                                c.alice.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                header.data(), header.size(), &header_len, body.data(), body.size(), &body_len);
                          }),
            QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(untouched(header) && untouched(body));
  EXPECT_EQ(header_len + body_len, 14u);
  EXPECT_TRUE(snapshot(c.alice.get()) == alice_before);

  const Message first = send(c.alice.get(), text);
  EXPECT_EQ(first.header.size(), QUORVANTIS_RATCHET_HEADER_KEM_BYTES);
  EXPECT_EQ(message_number(first), 0u);
  const Snapshot bob_before = snapshot(c.bob.get());
  EXPECT_EQ(with_fault_at("ratchet_session_decrypt.receive_step", [&] { return receive(c.bob.get(), first).status; }),
            QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(snapshot(c.bob.get()) == bob_before);
  EXPECT_EQ(receive(c.bob.get(), first).text, text);
}

// A fault once a message's keys are derived, before anything is written or stored.
TEST(RatchetFaults, ChainMessagesLeaveTheSessionAsItWas) {
  const Conversation c = handshake();
  const std::string text = "chain";
  Bytes header(QUORVANTIS_RATCHET_HEADER_BYTES, kUntouched), body(text.size() + 16, kUntouched);
  std::size_t header_len = 7, body_len = 7;
  const Snapshot bob_before = snapshot(c.bob.get());
  EXPECT_EQ(with_fault_at("ratchet_session_encrypt",
                          [&] {
                            return quorvantis_ratchet_session_encrypt(
                                c.bob.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                header.data(), header.size(), &header_len, body.data(), body.size(), &body_len);
                          }),
            QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(untouched(header) && untouched(body));
  EXPECT_EQ(header_len + body_len, 14u);
  EXPECT_TRUE(snapshot(c.bob.get()) == bob_before);

  const Message m = send(c.bob.get(), text);
  EXPECT_EQ(message_number(m), 0u);
  const Snapshot alice_before = snapshot(c.alice.get());
  EXPECT_EQ(with_fault_at("ratchet_session_decrypt", [&] { return receive(c.alice.get(), m).status; }),
            QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(snapshot(c.alice.get()) == alice_before);
  EXPECT_EQ(receive(c.alice.get(), m).text, text);
}

}  // namespace
}  // namespace qv::ratchet::test
