// Interoperation byte for byte with a peer written from the description alone: it derives
// with OpenSSL's HMAC (reference.cpp), seals with OpenSSL's AES-GCM and writes headers by
// hand, sharing only the Kyber-768 with the library.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>

#include "platform/kyber_ipd.hpp"
#include "ratchet/conversation.hpp"
#include "ratchet/reference.hpp"

namespace qv::ratchet::test {
namespace {

namespace ipd = platform::ipd;
using reference::Bytes32;

constexpr std::size_t kPk = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES;
constexpr std::size_t kCt = QUORVANTIS_KYBER_CIPHERTEXT_BYTES;

struct KeyPair {
  std::array<std::uint8_t, kPk> pk{};
  std::array<std::uint8_t, ipd::SECRET_KEY_BYTES> sk{};
};

KeyPair key_pair() {
  KeyPair pair;
  ipd::keypair(pair.pk, pair.sk);
  return pair;
}

std::pair<Bytes, Bytes32> encapsulate(std::span<const std::uint8_t> pk) {
  Bytes ct(kCt);
  Bytes32 ss{};
  EXPECT_EQ(ipd::encapsulate(ipd::PublicKeyIn(pk.data(), kPk), ipd::CiphertextOut(ct.data(), kCt), ss), ipd::KEM_OK);
  return {ct, ss};
}

Bytes32 decapsulate(const KeyPair& pair, std::span<const std::uint8_t> ct) {
  Bytes32 ss{};
  ipd::decapsulate(pair.sk, ipd::CiphertextIn(ct.data(), kCt), ss);
  return ss;
}

Bytes header(std::uint8_t flags, std::uint32_t number, std::uint32_t prev, std::span<const std::uint8_t> pk,
             std::span<const std::uint8_t> kem_ct = {}) {
  Bytes h{flags};
  for (const std::uint32_t v : {number, prev})
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<std::uint8_t>(v >> shift));
  h.insert(h.end(), pk.begin(), pk.end());
  h.insert(h.end(), kem_ct.begin(), kem_ct.end());
  return h;
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// One chain of the peer.
struct PeerChain {
  Bytes32 key;

  Bytes32 next_message_key() {
    const auto step = reference::chain_step(key);
    key = step.second;
    return step.first;
  }
  Message seal(Bytes h, std::uint32_t number, std::string_view text) {
    const auto keys = reference::message_keys(next_message_key(), number);
    Bytes body = reference::gcm_seal(keys, h, text_bytes(text));
    return {std::move(h), std::move(body)};
  }
  std::string open(const Message& m, std::uint32_t number) {
    const auto plaintext = reference::gcm_open(reference::message_keys(next_message_key(), number), m.header, m.body);
    EXPECT_TRUE(plaintext) << "the peer could not open message " << number;
    return plaintext ? std::string(plaintext->begin(), plaintext->end()) : std::string();
  }
};

const Bytes32 kZeroRoot{};

// The library as responder to the peer as initiator, after new_bob: the handshake's root key
// and the responder's sending chain, as the peer derives them.
struct LibraryAsResponder {
  KeyPair peer = key_pair();
  Bytes bob_pk = Bytes(kPk);
  Session bob;
  Bytes32 root{}, responder_chain{};

  LibraryAsResponder() {
    Bytes handshake_ct(kCt);
    bob.reset(quorvantis_ratchet_session_new_bob(peer.pk.data(), kPk, handshake_ct.data(), kCt, bob_pk.data(), kPk));
    EXPECT_TRUE(bob);
    const auto derived = reference::root_step(kZeroRoot, decapsulate(peer, handshake_ct));
    root = derived.first;
    responder_chain = derived.second;
  }
};

// The library as initiator, the peer as responder.
TEST(RatchetPeer, LibraryInitiator) {
  Bytes alice_pk(kPk);
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk));
  ASSERT_TRUE(alice);

  const auto [handshake_ct, handshake_ss] = encapsulate(alice_pk);
  const auto [root, sending_key] = reference::root_step(kZeroRoot, handshake_ss);
  const KeyPair peer = key_pair();
  ASSERT_EQ(quorvantis_ratchet_session_alice_finish(alice.get(), handshake_ct.data(), kCt, peer.pk.data(), kPk), 0);

  PeerChain sending{sending_key};
  const Message p0 = sending.seal(header(0x00, 0, 0, peer.pk), 0, "peer zero");
  const Message p1 = sending.seal(header(0x00, 1, 0, peer.pk), 1, "peer one");
  EXPECT_EQ(receive(alice.get(), p1).text, "peer one");
  EXPECT_EQ(receive(alice.get(), p0).text, "peer zero");

  const Message a0 = send(alice.get(), "library zero"), a1 = send(alice.get(), "library one");
  ASSERT_EQ(a0.header.size(), QUORVANTIS_RATCHET_HEADER_KEM_BYTES);
  EXPECT_EQ(Bytes(a0.header.begin(), a0.header.begin() + 9), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0}));
  const Bytes a0_kem(a0.header.begin() + 1193, a0.header.end());
  PeerChain receiving{reference::root_step(root, decapsulate(peer, a0_kem)).second};
  EXPECT_EQ(receiving.open(a0, 0), "library zero");
  EXPECT_EQ(a1.header, header(0x00, 1, 0, header_public_key(a0)));
  EXPECT_EQ(receiving.open(a1, 1), "library one");
}

// The library as responder, the peer as initiator; the peer's messages arrive out of order,
// one of them under a flagged header that must be served from the stored key.
TEST(RatchetPeer, LibraryResponder) {
  const LibraryAsResponder r;
  ASSERT_TRUE(r.bob);
  const Session& bob = r.bob;
  const Bytes& bob_pk = r.bob_pk;
  const Bytes32& root = r.root;
  PeerChain receiving{r.responder_chain};

  const Message b0 = send(bob.get(), "library zero");
  EXPECT_EQ(b0.header, header(0x00, 0, 0, bob_pk));
  EXPECT_EQ(receiving.open(b0, 0), "library zero");

  const auto [kem_ct, kem_ss] = encapsulate(bob_pk);
  PeerChain sending{reference::root_step(root, kem_ss).second};
  const KeyPair next = key_pair();
  std::mt19937 random(1);
  Bytes junk_ct(kCt);
  for (auto& b : junk_ct) b = static_cast<std::uint8_t>(random());
  const Message p0 = sending.seal(header(0x01, 0, 0, next.pk, kem_ct), 0, "peer zero");
  const Message p1 = sending.seal(header(0x01, 1, 0, next.pk, junk_ct), 1, "peer one");
  const Message p2 = sending.seal(header(0x00, 2, 0, next.pk), 2, "peer two");
  const Message p3 = sending.seal(header(0x00, 3, 0, next.pk), 3, "peer three");
  EXPECT_EQ(receive(bob.get(), p0).text, "peer zero");
  EXPECT_EQ(receive(bob.get(), p2).text, "peer two");
  EXPECT_EQ(receive(bob.get(), p1).text, "peer one");
  EXPECT_EQ(receive(bob.get(), p3).text, "peer three");

  // The responder reports the one message it sent on its chain before the KEM step.
  const Message b1 = send(bob.get(), "library one");
  EXPECT_EQ(b1.header, header(0x00, 1, 1, bob_pk));
  EXPECT_EQ(receiving.open(b1, 1), "library one");
}

// Until the initiator's flagged first message gives the responder its receiving chain, that
// chain is 32 zero bytes, which anyone can compute. Messages sealed on it are refused and
// change nothing, however far ahead they claim to be; the genuine messages still decrypt.
TEST(RatchetPeer, ResponderRefusesTheZeroChain) {
  const LibraryAsResponder r;
  ASSERT_TRUE(r.bob);
  const Session& bob = r.bob;
  const Bytes& bob_pk = r.bob_pk;
  const Bytes32& root = r.root;
  const KeyPair anyone = key_pair();

  for (const std::uint32_t number : {0u, 1u, 1000u}) {
    SCOPED_TRACE(number);
    PeerChain zero_chain{};
    for (std::uint32_t i = 0; i < number; ++i) zero_chain.next_message_key();
    const Message forged = zero_chain.seal(header(0x00, number, 0, anyone.pk), number, "forged");
    const Snapshot before = snapshot(bob.get());
    EXPECT_EQ(receive(bob.get(), forged).status, QUORVANTIS_ERR_OPERATION_FAILED);
    EXPECT_TRUE(snapshot(bob.get()) == before);
  }

  const auto [kem_ct, kem_ss] = encapsulate(bob_pk);
  PeerChain sending{reference::root_step(root, kem_ss).second};
  const KeyPair next = key_pair();
  const Message p0 = sending.seal(header(0x01, 0, 0, next.pk, kem_ct), 0, "peer zero");
  const Message p1 = sending.seal(header(0x00, 1, 0, next.pk), 1, "peer one");
  EXPECT_EQ(receive(bob.get(), p1).status, QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_EQ(receive(bob.get(), p0).text, "peer zero");
  EXPECT_EQ(receive(bob.get(), p1).text, "peer one");
}

// A KEM step whose skips, on the old receiving chain and then on the new one, need more room
// than the store has free: the oldest stored keys make way, and only once the message has
// authenticated. Here the peer, as initiator, makes a second KEM step (the library's own
// initiator makes one only): 998 keys are stored, and its flagged message stores three on
// the old chain and two on the new.
TEST(RatchetPeer, SkipsAroundAKemStepDropTheOldestKeys) {
  const LibraryAsResponder r;
  ASSERT_TRUE(r.bob);
  const Session& bob = r.bob;
  const Bytes& bob_pk = r.bob_pk;

  const auto [kem_ct, kem_ss] = encapsulate(bob_pk);
  const auto [next_root, first_chain] = reference::root_step(r.root, kem_ss);
  PeerChain old_chain{first_chain};
  const KeyPair first = key_pair(), second = key_pair();
  std::vector<Message> old_messages;
  old_messages.push_back(old_chain.seal(header(0x01, 0, 0, first.pk, kem_ct), 0, "old"));
  for (std::uint32_t n = 1; n < 1003; ++n) old_messages.push_back(old_chain.seal(header(0x00, n, 0, first.pk), n, "old"));
  EXPECT_EQ(receive(bob.get(), old_messages[0]).text, "old");
  EXPECT_EQ(receive(bob.get(), old_messages[999]).text, "old");  // stores 1 to 998

  const auto [kem_ct2, kem_ss2] = encapsulate(bob_pk);
  PeerChain new_chain{reference::root_step(next_root, kem_ss2).second};
  std::vector<Message> new_messages;
  new_messages.push_back(new_chain.seal(header(0x00, 0, 1003, second.pk), 0, "new"));
  new_messages.push_back(new_chain.seal(header(0x00, 1, 1003, second.pk), 1, "new"));
  new_messages.push_back(new_chain.seal(header(0x01, 2, 1003, second.pk, kem_ct2), 2, "new"));
  new_messages.push_back(new_chain.seal(header(0x00, 3, 1003, second.pk), 3, "new"));

  Message damaged = new_messages[2];
  damaged.body[0] ^= 1;
  const Snapshot full = snapshot(bob.get());
  ASSERT_EQ(full.skipped.size(), 998u);
  EXPECT_EQ(receive(bob.get(), damaged).status, QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(snapshot(bob.get()) == full);

  EXPECT_EQ(receive(bob.get(), new_messages[2]).text, "new");
  EXPECT_EQ(snapshot(bob.get()).skipped.size(), 1000u);
  for (const std::size_t dropped : {1, 2, 3}) {
    SCOPED_TRACE(dropped);
    const Snapshot before = snapshot(bob.get());
    EXPECT_EQ(receive(bob.get(), old_messages[dropped]).status, QUORVANTIS_ERR_OPERATION_FAILED);
    EXPECT_TRUE(snapshot(bob.get()) == before);
  }
  for (const std::size_t kept : {4, 998, 1000, 1001, 1002}) EXPECT_EQ(receive(bob.get(), old_messages[kept]).text, "old");
  for (const std::size_t kept : {0, 1, 3}) EXPECT_EQ(receive(bob.get(), new_messages[kept]).text, "new");
}

// Bytes after the header are associated data, whatever their number. A genuine message
// with a megabyte of them decrypts; and a header longer than 2^36 bytes is not refused
// for its length but authenticated: the library reads on into it, here into a page it may
// not read. (Hashing 2^36 bytes for real would take minutes.)
TEST(RatchetPeer, LongHeadersAreAssociatedData) {
  Bytes alice_pk(kPk);
  const Session alice(quorvantis_ratchet_session_new_alice(alice_pk.data(), kPk));
  ASSERT_TRUE(alice);
  const auto [handshake_ct, handshake_ss] = encapsulate(alice_pk);
  const KeyPair peer = key_pair();
  ASSERT_EQ(quorvantis_ratchet_session_alice_finish(alice.get(), handshake_ct.data(), kCt, peer.pk.data(), kPk), 0);
  PeerChain sending{reference::root_step(kZeroRoot, handshake_ss).second};

  Bytes long_header = header(0x00, 0, 0, peer.pk);
  long_header.resize(long_header.size() + (std::size_t{1} << 20), 0xA5);
  const Message m = sending.seal(long_header, 0, "long header");
  EXPECT_EQ(receive(alice.get(), m).text, "long header");

  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = m.header.size() + (std::size_t{1} << 36);
  void* mapped = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) GTEST_SKIP() << "cannot reserve 2^36 bytes of address space";
  const auto readable = static_cast<std::uint8_t*>(mapped);
  ASSERT_EQ(::mprotect(readable, page, PROT_READ | PROT_WRITE), 0);
  std::copy_n(m.header.begin(), QUORVANTIS_RATCHET_HEADER_BYTES, readable);
  const Message next = sending.seal(header(0x00, 1, 0, peer.pk), 1, "next");
  std::uint8_t out[16];
  EXPECT_DEATH(quorvantis_ratchet_session_decrypt(alice.get(), readable, length, next.body.data(), next.body.size(),
                                                  out, sizeof out),
               "");
  ::munmap(mapped, length);
}

}  // namespace
}  // namespace qv::ratchet::test
