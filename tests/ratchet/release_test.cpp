// Releasing a holder or a session leaves none of its key material in the memory it hands
// back to the allocator.
#include <gtest/gtest.h>

#include <algorithm>

#include "ratchet/conversation.hpp"
#include "release_probe.h"
#include "ratchet/session.hpp"

namespace qv::ratchet::test {
namespace {

// Every block released by `release`, copied just before it went back to the allocator.
template <class Release>
std::vector<Bytes> released_by(Release release) {
  qv_release_probe_arm();
  release();
  qv_release_probe_disarm();
  EXPECT_EQ(qv_release_probe_overflowed(), 0);
  std::vector<Bytes> blocks;
  for (std::size_t i = 0; i < qv_release_probe_blocks(); ++i) {
    std::size_t length = 0;
    const std::uint8_t* block = qv_release_probe_block(i, &length);
    blocks.emplace_back(block, block + length);
  }
  return blocks;
}

bool contains(const std::vector<Bytes>& blocks, std::span<const std::uint8_t> needle) {
  return std::ranges::any_of(blocks, [&](const Bytes& block) {
    return std::search(block.begin(), block.end(), needle.begin(), needle.end()) != block.end();
  });
}

// The secret parts of a Kyber-768 secret key (the key vector and z), in 32-byte pieces; the
// middle is the public key and its hash.
std::vector<Bytes> secret_key_pieces(const SecretKeyBytes& sk) {
  std::vector<Bytes> pieces;
  for (std::size_t at = 0; at < poly::POLYVEC_BYTES; at += 32) pieces.emplace_back(sk.data() + at, sk.data() + at + 32);
  pieces.emplace_back(sk.data() + poly::SK_Z_OFFSET, sk.data() + sk.size());
  return pieces;
}

TEST(RatchetRelease, SessionFreeWipesKeysAndStoredMessageKeys) {
  Conversation c = handshake();
  std::vector<Message> m;
  for (int i = 0; i < 5; ++i) m.push_back(send(c.bob.get(), "m"));
  ASSERT_EQ(receive(c.alice.get(), m[4]).status, 1);  // stores the keys of 0..3
  ASSERT_EQ(receive(c.bob.get(), send(c.alice.get(), "a")).status, 1);

  RatchetSession* alice = c.alice.release();
  std::vector<std::pair<std::string, Bytes>> secrets = {
      {"root key", Bytes(alice->root_key.array().begin(), alice->root_key.array().end())},
      {"sending chain key", Bytes(alice->sending_chain_key.array().begin(), alice->sending_chain_key.array().end())},
      {"receiving chain key",
       Bytes(alice->receiving_chain_key.array().begin(), alice->receiving_chain_key.array().end())},
  };
  ASSERT_EQ(alice->skipped_keys.size(), 4u);
  for (const auto& [id, key] : alice->skipped_keys)
    secrets.emplace_back("stored key " + std::to_string(id.message_number), Bytes(key.data(), key.data() + key.size()));
  for (Bytes& piece : secret_key_pieces(alice->secret_key)) secrets.emplace_back("secret key", std::move(piece));
  const Bytes peer_key(alice->peer_public_key.begin(), alice->peer_public_key.end());

  const auto blocks = released_by([&] { quorvantis_ratchet_session_free(alice); });
  // The probe saw the session: what is deliberately left alone is there.
  ASSERT_TRUE(contains(blocks, peer_key));
  for (const auto& [what, secret] : secrets) EXPECT_FALSE(contains(blocks, secret)) << what;
}

// A stored key dropped to make room is wiped like a used one.
TEST(RatchetRelease, DroppedStoredKeysAreWiped) {
  Conversation c = handshake();
  std::vector<Message> m;
  for (int i = 0; i < 1003; ++i) m.push_back(send(c.bob.get(), "m"));
  ASSERT_EQ(receive(c.alice.get(), m[1000]).status, 1);  // the store full: the keys of 0..999
  const auto& [oldest_id, oldest] = *c.alice->skipped_keys.begin();
  ASSERT_EQ(oldest_id.message_number, 0u);
  const SkippedKeyId dropped_id = oldest_id;
  const Bytes dropped(oldest.data(), oldest.data() + oldest.size());

  int status = 0;
  const auto blocks = released_by([&] { status = receive(c.alice.get(), m[1002]).status; });
  ASSERT_EQ(status, 1);
  ASSERT_EQ(c.alice->skipped_keys.find(dropped_id), nullptr);
  EXPECT_FALSE(contains(blocks, dropped));
}

TEST(RatchetRelease, HolderFreeWipesTheKeyPair) {
  Ratchet* holder = quorvantis_ratchet_new();
  ASSERT_NE(holder, nullptr);
  const auto pieces = secret_key_pieces(holder->secret_key);
  const Bytes public_key(holder->public_key.begin(), holder->public_key.end());
  const auto blocks = released_by([&] { quorvantis_ratchet_free(holder); });
  ASSERT_TRUE(std::ranges::any_of(blocks, [](const Bytes& b) { return b.size() >= sizeof(Ratchet); }));
  EXPECT_FALSE(contains(blocks, public_key));
  for (const Bytes& piece : pieces) EXPECT_FALSE(contains(blocks, piece));
}

}  // namespace
}  // namespace qv::ratchet::test
