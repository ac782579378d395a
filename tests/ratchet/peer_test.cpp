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
  const KeyPair peer = key_pair();
  Bytes handshake_ct(kCt), bob_pk(kPk);
  const Session bob(
      quorvantis_ratchet_session_new_bob(peer.pk.data(), kPk, handshake_ct.data(), kCt, bob_pk.data(), kPk));
  ASSERT_TRUE(bob);
  const auto [root, receiving_key] = reference::root_step(kZeroRoot, decapsulate(peer, handshake_ct));
  PeerChain receiving{receiving_key};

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
  const KeyPair peer = key_pair(), anyone = key_pair();
  Bytes handshake_ct(kCt), bob_pk(kPk);
  const Session bob(
      quorvantis_ratchet_session_new_bob(peer.pk.data(), kPk, handshake_ct.data(), kCt, bob_pk.data(), kPk));
  ASSERT_TRUE(bob);
  const Bytes32 root = reference::root_step(kZeroRoot, decapsulate(peer, handshake_ct)).first;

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
