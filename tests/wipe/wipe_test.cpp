// Secrets are gone from the memory a call gives up: the heap blocks it frees and the stack
// it ran on (released_memory.hpp), on the normal path and while an injected fault unwinds
// the call. The secrets are worked out afterwards from the outputs, or from the random bytes
// the call drew (getentropy_control.h records them).
//
// The same tests, built against a wipe that does nothing (planted_no_wipe.cpp), must find
// secrets left behind; that build defines QV_WIPE_PLANTED.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "email_crypto/envelope.hpp"
#include "email_crypto/key_wrap.hpp"
#include "email_crypto/sealing.hpp"
#include "fault_injection.h"
#include "getentropy_control.h"
#include "platform/kyber_ipd.hpp"
#include "quorvantis.h"
#include "ratchet/kdf.hpp"
#include "ratchet/session.hpp"
#include "released_memory.hpp"

namespace qv::wipe_test {
namespace {

namespace ipd = platform::ipd;

#if defined(QV_WIPE_PLANTED)
constexpr bool kPlanted = true;
#else
constexpr bool kPlanted = false;
#endif

struct Secret {
  std::string what;
  Bytes bytes;
};

// Without wiping, a secret may still be gone: the caller's own key is never copied, and a
// later frame may overwrite a dead one. So the planted build asks only that each call leave
// some secret behind, which shows that its check can fail.
void expect_gone(const Released& released, const std::vector<Secret>& secrets) {
  std::size_t surviving = 0;
  for (const Secret& secret : secrets) {
    const auto places = survivors(released, secret.bytes);
    surviving += places.empty() ? 0 : 1;
    if (kPlanted) {
      if (!places.empty()) std::printf("left behind: %s (%zu places)\n", secret.what.c_str(), places.size());
      continue;
    }
    std::string where;
    for (const auto& place : places) where += "\n  " + place;
    EXPECT_TRUE(places.empty()) << secret.what << " survives:" << where;
  }
  if (kPlanted) {
    EXPECT_GT(surviving, 0u) << "no secret survives although nothing is wiped";
  }
}

Bytes bytes_of(std::span<const std::uint8_t> s) { return Bytes(s.begin(), s.end()); }

// The random bytes of the i-th getentropy call since the last reset.
Bytes drawn(std::size_t i) {
  const unsigned char* bytes = qv_getentropy_call_bytes(i);
  if (bytes == nullptr) {
    ADD_FAILURE() << "getentropy call " << i << " was not recorded";
    return {};
  }
  return Bytes(bytes, bytes + qv_getentropy_call_length(i));
}

// The secret parts of a Kyber-768 secret key: the vector s, and z. The rest is public.
std::vector<Secret> kyber_secret_parts(std::span<const std::uint8_t> sk) {
  return {{"Kyber secret vector", bytes_of(sk.first(poly::POLYVEC_BYTES))},
          {"Kyber rejection value z", bytes_of(sk.subspan(poly::SK_Z_OFFSET, poly::SEED_BYTES))}};
}

// The first random draw of `length` bytes since the last reset.
Bytes drawn_of_length(std::size_t length) {
  for (std::size_t i = 0; i < qv_getentropy_calls(); ++i)
    if (qv_getentropy_call_length(i) == length) return drawn(i);
  ADD_FAILURE() << "no draw of " << length << " bytes";
  return Bytes(length);
}

// Runs the call with the site armed (when given) and the random source recording.
template <class Call>
Released released_by(const char* fault_site, Call call) {
  qv_getentropy_reset();
  if (fault_site) qv_fault_arm(fault_site, 0);
  ::testing::internal::CaptureStderr();  // the fault report
  Released released = released_during(call);
  (void)::testing::internal::GetCapturedStderr();
  if (fault_site) {
    EXPECT_EQ(qv_fault_fired(), 1u) << fault_site << " was not reached";
  }
  return released;
}

class ReleasedMemory : public ::testing::TestWithParam<bool> {
 protected:
  const char* fault_site(const char* site) const { return GetParam() ? site : nullptr; }
};

TEST_P(ReleasedMemory, HybridKeyGenerationLeavesNoSecret) {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  int status = 1;
  const auto released = released_by(fault_site("composite_keygen"),
                                    [&] { status = quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()); });

  // d and z come from the library's randomness function in one draw; the X25519 secret
  // from OpenSSL's generator, which this test cannot see, so only a finished pair shows it.
  const Bytes dz = drawn(0);
  ASSERT_EQ(dz.size(), 64u);
  std::array<std::uint8_t, ipd::PUBLIC_KEY_BYTES> kyber_pk;
  std::array<std::uint8_t, ipd::SECRET_KEY_BYTES> kyber_sk;
  ipd::keypair_derand(std::span(dz).first<32>(), std::span(dz).last<32>(), kyber_pk, kyber_sk);
  std::vector<Secret> secrets = kyber_secret_parts(kyber_sk);
  secrets.push_back({"Kyber key-generation seed d", bytes_of(std::span(dz).first(32))});
  if (GetParam()) {
    EXPECT_EQ(status, QUORVANTIS_ERR_OPERATION_FAILED);
  } else {
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(std::equal(kyber_sk.begin(), kyber_sk.end(), sk.begin()));
    secrets.push_back({"X25519 secret", bytes_of(std::span(sk).last(32))});
  }
  // The key pair's block was seen: its public key is freed as it stands.
  ASSERT_TRUE(in_released_block(released, kyber_pk));
  expect_gone(released, secrets);
}

TEST_P(ReleasedMemory, EmailSealingLeavesNoSecret) {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  const Bytes message(100, 'm');
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + message.size());
  int status = 0;
  const auto released = released_by(fault_site("email_encrypt"), [&] {
    status = quorvantis_email_encrypt(pk.data(), ipd::PUBLIC_KEY_BYTES, message.data(), message.size(), nullptr, 0,
                                      envelope.data(), envelope.size());
  });
  EXPECT_EQ(status, GetParam() ? QUORVANTIS_ERR_OPERATION_FAILED : static_cast<int>(envelope.size()));

  // The draws in order: the KEM's message m, the content key, the nonce.
  const Bytes m = drawn(0), content_key = drawn(1);
  ASSERT_EQ(m.size(), 32u);
  ASSERT_EQ(content_key.size(), 32u);
  std::array<std::uint8_t, ipd::CIPHERTEXT_BYTES> kem_ct;
  std::array<std::uint8_t, 32> shared_secret;
  ipd::encapsulate_derand(ipd::PublicKeyIn(pk.data(), ipd::PUBLIC_KEY_BYTES), std::span(m).first<32>(), kem_ct,
                          shared_secret);
  const Key32 kek = email::derive_key_encryption_key(kem_ct, shared_secret);
  ASSERT_TRUE(in_released_block(released, kem_ct));
  expect_gone(released, {{"KEM message m", m},
                         {"shared secret", bytes_of(shared_secret)},
                         {"key-encryption key", bytes_of(kek.span())},
                         {"content key", content_key}});
}

// The opened message is as secret as the keys: it is gone once the call returns, whether it
// reached the caller, was refused for want of room (-3: the caller never saw it), or was
// decrypted under the wrong associated data (-2: GCM writes the plaintext before it checks
// the tag); and while a fault unwinds after authentication.
TEST_P(ReleasedMemory, EmailOpeningLeavesNoSecret) {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  Bytes message(4096);
  std::mt19937 random(4096);
  for (auto& b : message) b = static_cast<std::uint8_t>(random());
  const Bytes aad = {'t', 'o', ':', 'b'}, other_aad = {'t', 'o', ':', 'c'};
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + aad.size() + message.size());
  ASSERT_EQ(quorvantis_email_encrypt(pk.data(), ipd::PUBLIC_KEY_BYTES, message.data(), message.size(), aad.data(),
                                     aad.size(), envelope.data(), envelope.size()),
            static_cast<int>(envelope.size()));

  const auto parsed = *email::parse_envelope(envelope);
  const ipd::CiphertextIn kem_ct(parsed.kem_ciphertext.data(), ipd::CIPHERTEXT_BYTES);
  std::array<std::uint8_t, 32> shared_secret;
  ipd::decapsulate(ipd::SecretKeyIn(sk.data(), ipd::SECRET_KEY_BYTES), kem_ct, shared_secret);
  const Key32 kek = email::derive_key_encryption_key(kem_ct, shared_secret);
  const auto content_key = email::aes_key_unwrap(kek.span(), parsed.wrapped_key);
  ASSERT_TRUE(content_key.has_value());
  std::vector<Secret> secrets = kyber_secret_parts(std::span(sk).first(ipd::SECRET_KEY_BYTES));
  secrets.push_back({"shared secret", bytes_of(shared_secret)});
  secrets.push_back({"key-encryption key", bytes_of(kek.span())});
  secrets.push_back({"content key", Bytes(content_key->begin(), content_key->end())});
  secrets.push_back({"message", message});

  const int opened = static_cast<int>(message.size());
  struct Case {
    const char* what;
    std::size_t out_cap;
    const Bytes* aad;
    int status;
  };
  const std::vector<Case> cases =
      GetParam() ? std::vector<Case>{{"a fault after authentication", message.size(), &aad, -2}}
                 : std::vector<Case>{{"opened", message.size(), &aad, opened},
                                     {"out_cap one short", message.size() - 1, &aad, -3},
                                     {"wrong associated data", message.size(), &other_aad, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(message.size());
    int status = 0;
    const auto released = released_by(fault_site("email_decrypt"), [&] {
      status = quorvantis_email_decrypt(sk.data(), ipd::SECRET_KEY_BYTES, envelope.data(), envelope.size(),
                                        c.aad->data(), c.aad->size(), out.data(), c.out_cap);
    });
    EXPECT_EQ(status, c.status);
    // The probe saw the message's buffer go (the envelope itself is read in place).
    ASSERT_TRUE(std::ranges::any_of(released.blocks, [&](const Bytes& b) { return b.size() >= message.size(); }));
    expect_gone(released, secrets);
    if (kPlanted) {
      EXPECT_FALSE(survivors(released, message).empty()) << "the unwiped message was not found";
    }
  }
}

// ---- the ratchet: set-up, both kinds of encrypt, the three ways a decrypt finds its key ----

using ratchet::kdf_chain;
using ratchet::kdf_root;

struct SessionFree {
  void operator()(RatchetSession* session) const noexcept { quorvantis_ratchet_session_free(session); }
};
using Session = std::unique_ptr<RatchetSession, SessionFree>;

struct RatchetMessage {
  Bytes header = Bytes(QUORVANTIS_RATCHET_HEADER_KEM_BYTES), body;
  std::size_t header_len = 0, body_len = 0;
};

// A plaintext long enough to be found, different for each message.
Bytes plaintext_of(std::uint8_t n) {
  Bytes text(48);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(n * 131 + i * 7 + 1);
  return text;
}

int ratchet_encrypt(RatchetSession* from, const Bytes& text, RatchetMessage& m) {
  m.body.resize(text.size() + QUORVANTIS_RATCHET_TAG_BYTES);
  return quorvantis_ratchet_session_encrypt(from, text.data(), text.size(), m.header.data(), m.header.size(),
                                            &m.header_len, m.body.data(), m.body.size(), &m.body_len);
}

int ratchet_decrypt(RatchetSession* to, const RatchetMessage& m, Bytes& out) {
  return quorvantis_ratchet_session_decrypt(to, m.header.data(), m.header_len, m.body.data(), m.body_len, out.data(),
                                            out.size());
}

Bytes key_bytes(const Key32& key) { return bytes_of(key.span()); }

// The secrets of one message: its message key and AES key.
void add_message_keys(std::vector<Secret>& secrets, const Key32& message_key, std::uint32_t number) {
  const auto keys = ratchet::expand_message_key(message_key, number);
  const std::string of = " of message " + std::to_string(number);
  secrets.push_back({"message key" + of, key_bytes(message_key)});
  secrets.push_back({"AES key" + of, key_bytes(keys.aes_key)});
}

// What a sending-side KEM step holds, worked out from the call's draws: the encapsulation's
// message m to `peer_pk` (the first 32-byte draw) and its shared secret, the root step from
// `root_key`, and the new key pair (d and z in the first 64-byte draw).
struct SendingKemStep {
  ratchet::RootStep root;
  std::vector<Secret> secrets;
};
SendingKemStep sending_kem_step(std::span<const std::uint8_t> peer_pk, ratchet::KeyView root_key) {
  const Bytes m = drawn_of_length(32), dz = drawn_of_length(64);
  std::array<std::uint8_t, ipd::CIPHERTEXT_BYTES> ct;
  Key32 shared_secret;
  ipd::encapsulate_derand(ipd::PublicKeyIn(peer_pk.data(), ipd::PUBLIC_KEY_BYTES), std::span(m).first<32>(), ct,
                          shared_secret.span());
  std::array<std::uint8_t, ipd::PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, ipd::SECRET_KEY_BYTES> sk;
  ipd::keypair_derand(std::span(dz).first<32>(), std::span(dz).last<32>(), pk, sk);
  SendingKemStep step{kdf_root(root_key, shared_secret), kyber_secret_parts(sk)};
  step.secrets.push_back({"KEM message m", m});
  step.secrets.push_back({"shared secret", key_bytes(shared_secret)});
  step.secrets.push_back({"root key", key_bytes(step.root.root_key)});
  step.secrets.push_back({"sending chain key", key_bytes(step.root.chain_key)});
  return step;
}

struct RatchetPair {
  Session alice, bob;
  Bytes alice_pk = Bytes(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES), bob_pk = Bytes(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  Bytes kem_ct = Bytes(QUORVANTIS_KYBER_CIPHERTEXT_BYTES);

  RatchetPair() {
    alice.reset(quorvantis_ratchet_session_new_alice(alice_pk.data(), alice_pk.size()));
    bob.reset(quorvantis_ratchet_session_new_bob(alice_pk.data(), alice_pk.size(), kem_ct.data(), kem_ct.size(),
                                                 bob_pk.data(), bob_pk.size()));
    EXPECT_TRUE(alice && bob);
    EXPECT_EQ(quorvantis_ratchet_session_alice_finish(alice.get(), kem_ct.data(), kem_ct.size(), bob_pk.data(),
                                                      bob_pk.size()),
              0);
  }
};

TEST_P(ReleasedMemory, RatchetResponderSetUpLeavesNoSecret) {
  Bytes alice_pk(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES), bob_pk(alice_pk.size()), kem_ct(QUORVANTIS_KYBER_CIPHERTEXT_BYTES);
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), alice_pk.size()));
  ASSERT_TRUE(alice);
  Session bob;
  const auto bob_released = released_by(fault_site("ratchet_session_new_bob"), [&] {
    bob.reset(quorvantis_ratchet_session_new_bob(alice_pk.data(), alice_pk.size(), kem_ct.data(), kem_ct.size(),
                                                 bob_pk.data(), bob_pk.size()));
  });
  EXPECT_EQ(bob == nullptr, GetParam());
  expect_gone(bob_released, sending_kem_step(alice_pk, ratchet::HANDSHAKE_ROOT_KEY).secrets);
}

TEST_P(ReleasedMemory, RatchetAliceFinishLeavesNoSecret) {
  RatchetPair pair;  // a finished handshake; a second alice_finish repeats its steps
  Key32 shared_secret;
  ipd::decapsulate(pair.alice->secret_key.span(), ipd::CiphertextIn(pair.kem_ct.data(), ipd::CIPHERTEXT_BYTES),
                             shared_secret.span());
  const auto root = kdf_root(ratchet::HANDSHAKE_ROOT_KEY, shared_secret);
  int status = 1;
  const auto released = released_by(fault_site("ratchet_session_alice_finish"), [&] {
    status = quorvantis_ratchet_session_alice_finish(pair.alice.get(), pair.kem_ct.data(), pair.kem_ct.size(),
                                                     pair.bob_pk.data(), pair.bob_pk.size());
  });
  EXPECT_EQ(status, GetParam() ? QUORVANTIS_ERR_OPERATION_FAILED : 0);
  std::vector<Secret> secrets = kyber_secret_parts(pair.alice->secret_key.span());
  secrets.push_back({"shared secret", key_bytes(shared_secret)});
  secrets.push_back({"root key", key_bytes(root.root_key)});
  secrets.push_back({"receiving chain key", key_bytes(root.chain_key)});
  expect_gone(released, secrets);
}

// The initiator's first encrypt (the send-side KEM step and a new key pair), then an
// ordinary one on the responder's chain.
TEST_P(ReleasedMemory, RatchetEncryptLeavesNoSecret) {
  RatchetPair pair;
  const Bytes text = plaintext_of(1);
  RatchetMessage m;
  const Key32 alice_root = pair.alice->root_key;
  int status = 1;
  const auto kem_released = released_by(fault_site("ratchet_session_encrypt.send_step"),
                                        [&] { status = ratchet_encrypt(pair.alice.get(), text, m); });
  EXPECT_EQ(status, GetParam() ? QUORVANTIS_ERR_OPERATION_FAILED : 0);
  auto [root, secrets] = sending_kem_step(pair.bob_pk, alice_root);
  const auto first = kdf_chain(root.chain_key);
  secrets.push_back({"next chain key", key_bytes(first.chain_key)});
  add_message_keys(secrets, first.message_key, 0);
  expect_gone(kem_released, secrets);

  const Key32 bob_chain = pair.bob->sending_chain_key;
  const auto step = kdf_chain(bob_chain);
  const auto chain_released = released_by(fault_site("ratchet_session_encrypt"),
                                          [&] { status = ratchet_encrypt(pair.bob.get(), text, m); });
  EXPECT_EQ(status, GetParam() ? QUORVANTIS_ERR_OPERATION_FAILED : 0);
  secrets = {{"sending chain key", key_bytes(bob_chain)},
             {"next chain key", key_bytes(step.chain_key)}};
  add_message_keys(secrets, step.message_key, 0);
  secrets.back().what += " (responder)";
  expect_gone(chain_released, secrets);
}

// Decrypts on the initiator's side: message 2 (a chain step past message 1, whose key is
// stored), then message 1 from the store; on the responder's side the KEM step.
TEST_P(ReleasedMemory, RatchetDecryptLeavesNoSecret) {
  RatchetPair pair;
  std::vector<RatchetMessage> from_bob(3);
  for (std::uint8_t i = 0; i < 3; ++i) ASSERT_EQ(ratchet_encrypt(pair.bob.get(), plaintext_of(i), from_bob[i]), 0);
  Bytes out(64);
  ASSERT_EQ(ratchet_decrypt(pair.alice.get(), from_bob[0], out), 48);
  const int expected = GetParam() ? QUORVANTIS_ERR_OPERATION_FAILED : 48;

  const Key32 chain = pair.alice->receiving_chain_key;
  const auto one = kdf_chain(chain), two = kdf_chain(one.chain_key);
  int status = 0;
  const auto skip_released = released_by(fault_site("ratchet_session_decrypt"),
                                         [&] { status = ratchet_decrypt(pair.alice.get(), from_bob[2], out); });
  EXPECT_EQ(status, expected);
  std::vector<Secret> secrets = {{"receiving chain key", key_bytes(chain)},
                                 {"skipped message key", key_bytes(one.message_key)},
                                 {"chain key after the skip", key_bytes(one.chain_key)},
                                 {"next chain key", key_bytes(two.chain_key)},
                                 {"plaintext", plaintext_of(2)}};
  add_message_keys(secrets, two.message_key, 2);
  expect_gone(skip_released, secrets);

  if (GetParam()) {
    ASSERT_EQ(ratchet_decrypt(pair.alice.get(), from_bob[2], out), 48);  // the fault left it undelivered
  }
  const auto stored_released = released_by(fault_site("ratchet_session_decrypt"),
                                           [&] { status = ratchet_decrypt(pair.alice.get(), from_bob[1], out); });
  EXPECT_EQ(status, expected);
  secrets = {{"plaintext", plaintext_of(1)}};
  add_message_keys(secrets, one.message_key, 1);
  expect_gone(stored_released, secrets);

  RatchetMessage first;
  ASSERT_EQ(ratchet_encrypt(pair.alice.get(), plaintext_of(9), first), 0);
  Key32 shared_secret;
  ipd::decapsulate(pair.bob->secret_key.span(),
                             ipd::CiphertextIn(first.header.data() + QUORVANTIS_RATCHET_HEADER_BYTES,
                                               ipd::CIPHERTEXT_BYTES),
                             shared_secret.span());
  const auto root = kdf_root(pair.bob->root_key, shared_secret);
  const auto step = kdf_chain(root.chain_key);
  const auto kem_released = released_by(fault_site("ratchet_session_decrypt.receive_step"),
                                        [&] { status = ratchet_decrypt(pair.bob.get(), first, out); });
  EXPECT_EQ(status, expected);
  secrets = kyber_secret_parts(pair.bob->secret_key.span());
  secrets.push_back({"shared secret", key_bytes(shared_secret)});
  secrets.push_back({"root key", key_bytes(root.root_key)});
  secrets.push_back({"receiving chain key", key_bytes(root.chain_key)});
  secrets.push_back({"next chain key", key_bytes(step.chain_key)});
  secrets.push_back({"plaintext", plaintext_of(9)});
  add_message_keys(secrets, step.message_key, 0);
  expect_gone(kem_released, secrets);
}

INSTANTIATE_TEST_SUITE_P(NormalAndFaultPath, ReleasedMemory, ::testing::Values(false, true),
                         [](const auto& path) { return path.param ? "WhileAFaultUnwinds" : "Normally"; });

// ---- the harness itself, and the process every case starts from ----

constexpr std::size_t kPatternBytes = 32;

// Leaves the pattern only in its own frame, dead once it returns: a few frames below the
// thread's entry, where the thread's exit would write next.
[[gnu::noinline]] void leave_in_dead_frame(std::uint8_t seed) {
  std::uint8_t local[kPatternBytes];
  for (std::size_t i = 0; i < kPatternBytes; ++i) local[i] = static_cast<std::uint8_t>(seed + i * 37);
  // The array's address escapes, so it is laid out whole in the frame and written there.
  __asm__ volatile("" : : "r"(local) : "memory");
}

TEST(ReleasedMemoryHarness, ReadsTheStackBeforeTheThreadExits) {
  constexpr std::uint8_t kSeed = 0xa5;
  Bytes pattern(kPatternBytes);
  for (std::size_t i = 0; i < kPatternBytes; ++i) pattern[i] = static_cast<std::uint8_t>(kSeed + i * 37);
  const auto released = released_during([] { leave_in_dead_frame(kSeed); });
  EXPECT_EQ(survivors(released, pattern),
            (std::vector<std::string>{"bytes 0.. on the stack", "bytes 16.. on the stack"}));
}

// The first use of each OpenSSL algorithm sets it up once per process (the library's fetch
// of it, and OpenSSL's of what it builds on, as HKDF's digest), deep on the stack of whichever
// call comes first, over that call's dead frames; released_during settles the first throw.
// One round of the operations, unwatched, before the first case lets each case see the
// same process alone as after the others.
class FirstUse : public ::testing::Environment {
 public:
  void SetUp() override {
    Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
    ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
    const Bytes message(16, 'm');
    Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + message.size()), opened(message.size());
    ASSERT_EQ(quorvantis_email_encrypt(pk.data(), ipd::PUBLIC_KEY_BYTES, message.data(), message.size(), nullptr, 0,
                                       envelope.data(), envelope.size()),
              static_cast<int>(envelope.size()));
    ASSERT_EQ(quorvantis_email_decrypt(sk.data(), ipd::SECRET_KEY_BYTES, envelope.data(), envelope.size(), nullptr, 0,
                                       opened.data(), opened.size()),
              static_cast<int>(message.size()));
    const RatchetPair pair;
    RatchetMessage m;
    Bytes out(64);
    ASSERT_EQ(ratchet_encrypt(pair.alice.get(), plaintext_of(0), m), 0);
    ASSERT_EQ(ratchet_decrypt(pair.bob.get(), m, out), 48);
  }
};
[[maybe_unused]] ::testing::Environment* const first_use = ::testing::AddGlobalTestEnvironment(new FirstUse);

}  // namespace
}  // namespace qv::wipe_test
