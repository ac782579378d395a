// Key holders and session set-up through the public C interface.
#include <gtest/gtest.h>

#include <cerrno>

#include "ratchet/conversation.hpp"
#include "support/getentropy_control.h"

namespace qv::ratchet::test {
namespace {

// The handshake checks below probe each length at one less and one more than these sizes.
constexpr std::size_t kPk = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES;
constexpr std::size_t kCt = QUORVANTIS_KYBER_CIPHERTEXT_BYTES;

TEST(RatchetHandshake, InitiatorConstructorArguments) {
  // The buffer is far larger than a key and filled with kUntouched, so the tests can show exactly
  // which bytes the constructor writes.
  Bytes pk(4096, kUntouched);
  EXPECT_EQ(quorvantis_ratchet_session_new_alice(nullptr, kPk), nullptr);
  // A capacity one byte short is refused just as a null pointer is, and neither call writes
  // anything.
  EXPECT_EQ(quorvantis_ratchet_session_new_alice(pk.data(), kPk - 1), nullptr);
  EXPECT_TRUE(untouched(pk));

  // A capacity larger than a key is accepted. Only the first kPk bytes are written, and they match
  // the session's reported key.
  const Session alice(quorvantis_ratchet_session_new_alice(pk.data(), pk.size()));
  ASSERT_TRUE(alice);
  EXPECT_EQ(Bytes(pk.begin(), pk.begin() + kPk), session_public_key(alice.get()));
  EXPECT_TRUE(untouched(Bytes(pk.begin() + kPk, pk.end())));
}

TEST(RatchetHandshake, ResponderConstructorArguments) {
  // The peer key buffer is one byte longer than a key, so the kPk + 1 case stays inside the
  // buffer.
  Bytes alice_pk(kPk + 1);
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk));
  ASSERT_TRUE(alice);
  // Each case breaks exactly one rule and keeps every other argument valid, so the nullptr result
  // can only come from that one rule.
  const struct {
    const char* what;
    std::size_t peer_len, ct_cap, pk_cap;
    bool null_peer, null_ct, null_pk;
  } cases[] = {
      {"peer_pk_len 1183", kPk - 1, kCt, kPk, false, false, false},
      {"peer_pk_len 1185", kPk + 1, kCt, kPk, false, false, false},
      {"kem_ct_cap 1087", kPk, kCt - 1, kPk, false, false, false},
      {"pk_cap 1183", kPk, kCt, kPk - 1, false, false, false},
      {"peer_pk NULL", kPk, kCt, kPk, true, false, false},
      {"kem_ct_out NULL", kPk, kCt, kPk, false, true, false},
      {"pk_out NULL", kPk, kCt, kPk, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes ct(kCt, kUntouched), pk(kPk, kUntouched);
    EXPECT_EQ(quorvantis_ratchet_session_new_bob(c.null_peer ? nullptr : alice_pk.data(), c.peer_len,
                                                 c.null_ct ? nullptr : ct.data(), c.ct_cap,
                                                 c.null_pk ? nullptr : pk.data(), c.pk_cap),
              nullptr);
    // Any refusal, whatever its cause, must leave both output buffers unwritten.
    EXPECT_TRUE(untouched(ct) && untouched(pk));
  }
}

TEST(RatchetHandshake, FinishArgumentsLeaveTheSessionAlone) {
  // The ciphertext and key buffers are one byte long, so the cases that pass one extra byte read
  // nothing outside them.
  Bytes alice_pk(kPk), ct(kCt + 1), bob_pk(kPk + 1);
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk));
  const Session bob(quorvantis_ratchet_session_new_bob(alice_pk.data(), kPk, ct.data(), kCt, bob_pk.data(), kPk));
  ASSERT_TRUE(alice && bob);
  // One snapshot serves every case, so any partial change left by an earlier refusal would show at
  // a later comparison.
  const Snapshot before = snapshot(alice.get());
  const struct {
    const char* what;
    RatchetSession* session;
    const std::uint8_t* ct;
    std::size_t ct_len;
    const std::uint8_t* pk;
    std::size_t pk_len;
  } cases[] = {
      {"kem_ct_len 1087", alice.get(), ct.data(), kCt - 1, bob_pk.data(), kPk},
      {"kem_ct_len 1089", alice.get(), ct.data(), kCt + 1, bob_pk.data(), kPk},
      {"peer_pk_len 1183", alice.get(), ct.data(), kCt, bob_pk.data(), kPk - 1},
      {"peer_pk_len 1185", alice.get(), ct.data(), kCt, bob_pk.data(), kPk + 1},
      {"session NULL", nullptr, ct.data(), kCt, bob_pk.data(), kPk},
      {"kem_ct NULL", alice.get(), nullptr, kCt, bob_pk.data(), kPk},
      {"peer_pk NULL", alice.get(), ct.data(), kCt, nullptr, kPk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quorvantis_ratchet_session_alice_finish(c.session, c.ct, c.ct_len, c.pk, c.pk_len),
              QUORVANTIS_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(snapshot(alice.get()) == before);
  }
  // After all seven refusals the genuine finish still succeeds and messages flow, so the refusals
  // used nothing up.
  ASSERT_EQ(quorvantis_ratchet_session_alice_finish(alice.get(), ct.data(), kCt, bob_pk.data(), kPk), 0);
  EXPECT_EQ(receive(alice.get(), send(bob.get(), "works")).text, "works");
}

TEST(RatchetHandshake, PublicKeyCopies) {
  // The buffer has 16 spare bytes past a key, so a write beyond kPk would show.
  Bytes out(kPk + 16, kUntouched);
  Ratchet* holder = quorvantis_ratchet_new();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(quorvantis_ratchet_get_public_key(nullptr, out.data()), QUORVANTIS_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(quorvantis_ratchet_get_public_key(holder, nullptr), QUORVANTIS_ERR_INVALID_ARGUMENT);
  EXPECT_TRUE(untouched(out));
  // On success the call returns the number of bytes it copied, which is one key length.
  EXPECT_EQ(quorvantis_ratchet_get_public_key(holder, out.data()), static_cast<int>(kPk));
  EXPECT_TRUE(untouched(Bytes(out.begin() + kPk, out.end())));
  // A genuine Kyber-768 key: a responder can encapsulate to it.
  Bytes ct(kCt), pk(kPk);
  // A responder session can only be built if it can encapsulate to the copied key.
  const Session bob(quorvantis_ratchet_session_new_bob(out.data(), kPk, ct.data(), kCt, pk.data(), kPk));
  EXPECT_TRUE(bob);
  quorvantis_ratchet_free(holder);
  // Both free functions accept nullptr.
  quorvantis_ratchet_free(nullptr);
  quorvantis_ratchet_session_free(nullptr);

  Conversation c = handshake();
  // The buffer holds exactly one key; a capacity claim of kPk - 1 must still be refused.
  Bytes small(kPk, kUntouched);
  EXPECT_EQ(quorvantis_ratchet_session_get_public_key(nullptr, small.data(), kPk), QUORVANTIS_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(quorvantis_ratchet_session_get_public_key(c.alice.get(), nullptr, kPk), QUORVANTIS_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(quorvantis_ratchet_session_get_public_key(c.alice.get(), small.data(), kPk - 1),
            QUORVANTIS_ERR_INVALID_ARGUMENT);
  EXPECT_TRUE(untouched(small));

  // Right after the handshake, each session reports the key it exchanged.
  EXPECT_EQ(session_public_key(c.alice.get()), c.alice_first_public_key);
  EXPECT_EQ(session_public_key(c.bob.get()), c.bob_public_key);
  // The initiator's key changes once, at its first encrypt; the responder's never does.
  const Message first = send(c.alice.get(), "one");
  // The initiator's first encrypt switches it to the new key carried in that message's header.
  EXPECT_NE(session_public_key(c.alice.get()), c.alice_first_public_key);
  EXPECT_EQ(session_public_key(c.alice.get()), header_public_key(first));
  ASSERT_EQ(receive(c.bob.get(), first).text, "one");
  EXPECT_EQ(receive(c.alice.get(), send(c.bob.get(), "two")).text, "two");
  // Replying to the responder does not change the initiator's key again.
  EXPECT_EQ(session_public_key(c.alice.get()), header_public_key(first));
  EXPECT_EQ(session_public_key(c.bob.get()), c.bob_public_key);
}

// An altered handshake ciphertext decapsulates to an unrelated secret (implicit rejection),
// so it shows only when the responder's first message fails to decrypt.
TEST(RatchetHandshake, AlteredCiphertextShowsAtTheFirstMessage) {
  Bytes alice_pk(kPk), ct(kCt), bob_pk(kPk);
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk));
  const Session bob(quorvantis_ratchet_session_new_bob(alice_pk.data(), kPk, ct.data(), kCt, bob_pk.data(), kPk));
  ASSERT_TRUE(alice && bob);
  // A single flipped bit is enough. The finish call still returns 0 because decapsulation does not
  // fail; the damage appears only as a wrong shared secret.
  ct[100] ^= 0x01;
  EXPECT_EQ(quorvantis_ratchet_session_alice_finish(alice.get(), ct.data(), kCt, bob_pk.data(), kPk), 0);
  EXPECT_EQ(receive(alice.get(), send(bob.get(), "hello")).status, QUORVANTIS_ERR_OPERATION_FAILED);
}

TEST(RatchetHandshake, FailedHashKeyDrawGivesNoSession) {
  Bytes alice_pk(kPk, kUntouched), ct(kCt, kUntouched), bob_pk(kPk, kUntouched);
  // Stderr is captured before entropy is made to fail, so the "hash key" report printed by either
  // constructor is kept.
  testing::internal::CaptureStderr();
  // From here until the reset below, entropy draws fail with EIO, so both constructors run into
  // the failed draw.
  qv_getentropy_fail_after(0, EIO);
  EXPECT_EQ(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk), nullptr);
  EXPECT_EQ(quorvantis_ratchet_session_new_bob(alice_pk.data(), kPk, ct.data(), kCt, bob_pk.data(), kPk), nullptr);
  // Entropy is reset before the checks, so the handshake that follows draws normally.
  qv_getentropy_reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("hash key"), std::string::npos);
  EXPECT_TRUE(untouched(alice_pk) && untouched(ct) && untouched(bob_pk));

  // A fresh handshake afterwards works, so the failure left no lasting effect.
  const Conversation c = handshake();
  EXPECT_EQ(receive(c.alice.get(), send(c.bob.get(), "still fine")).text, "still fine");
}

}  // namespace
}  // namespace qv::ratchet::test
