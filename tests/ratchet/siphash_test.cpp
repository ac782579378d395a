// SipHash-2-4 against the published vectors: key 00..0f, messages 00, 00 01, ... of every
// length from 0 to 63 (so every tail length, with and without full words before it).
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "ratchet/siphash.hpp"
#include "ratchet/skipped_keys.hpp"
#include "support/getentropy_control.h"
#include "utils/fault.hpp"

namespace qv::ratchet {
namespace {

// Entry i is the expected 64-bit SipHash-2-4 output for the i-byte message 00, 01, ..., i-1 under
// key 00..0f.
constexpr std::array<std::uint64_t, 64> kVectors = {
    0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a, 0x85676696d7fb7e2d, 0xcf2794e0277187b7,
    0x18765564cd99a68d, 0xcbc9466e58fee3ce, 0xab0200f58b01d137, 0x93f5f5799a932462, 0x9e0082df0ba9e4b0,
    0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7, 0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee,
    0xa129ca6149be45e5, 0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794, 0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd,
    0xbed65cf21aa2ee98, 0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8, 0xb8ad50c6f649af94,
    0xbce192de8a85b8ea, 0x17d835b85bbb15f3, 0x2f2e6163076bcfad, 0xde4daaaca71dc9a5, 0xa6a2506687956571,
    0xad87a3535c49ef28, 0x32d892fad841c342, 0x7127512f72f27cce, 0xa7f32346f95978e3, 0x12e0b01abb051238,
    0x15e034d40fa197ae, 0x314dffbe0815a3b4, 0x027990f029623981, 0xcadcd4e59ef40c4d, 0x9abfd8766a33735c,
    0x0e3ea96b5304a7d0, 0xad0c42d6fc585992, 0x187306c89bc215a9, 0xd4a60abcf3792b95, 0xf935451de4f21df2,
    0xa9538f0419755787, 0xdb9acddff56ca510, 0xd06c98cd5c0975eb, 0xe612a3cb9ecba951, 0xc766e62cfcadaf96,
    0xee64435a9752fe72, 0xa192d576b245165a, 0x0a8787bf8ecb74b2, 0x81b3e73d20b49b6f, 0x7fa8220ba3b2ecea,
    0x245731c13ca42499, 0xb78dbfaf3a8d83bd, 0xea1ad565322a1a0b, 0x60e61c23a3795013, 0x6606d7e446282b93,
    0x6ca4ecb15c5f91e1, 0x9f626da15c9625f3, 0xe51b38608ef25f57, 0x958a324ceb064572,
};

TEST(SipHash, PublishedVectors) {
  std::array<std::uint8_t, SIPHASH_KEY_BYTES> key{};
  // Key bytes 00, 01, ..., 0f.
  std::iota(key.begin(), key.end(), std::uint8_t{0});
  std::array<std::uint8_t, kVectors.size()> message{};
  std::iota(message.begin(), message.end(), std::uint8_t{0});
  // Lengths 0..63 take prefixes of one 64-byte message, so every remainder 0..7 is tested after 0
  // to 7 whole 8-byte words.
  for (std::size_t length = 0; length < kVectors.size(); ++length)
    EXPECT_EQ(siphash24(key, std::span(message).first(length)), kVectors[length]) << "length " << length;
}

// Each map draws its own hash key, and a source that cannot supply one is a fault.
TEST(SkippedKeyHash, KeyedPerMapFromTheOperatingSystem) {
  const SkippedKeyId id{{1, 2, 3, 4, 5, 6, 7, 8}, 42};
  const SkippedKeyStore first = new_skipped_key_store(), second = new_skipped_key_store();
  // Two stores give one id different hashes, because each store's hash key is drawn separately.
  EXPECT_NE(first.hash_function()(id), second.hash_function()(id));
  // Within one store, hashing is deterministic, which lookups depend on.
  EXPECT_EQ(first.hash_function()(id), first.hash_function()(id));

  // Makes the entropy source fail, so drawing a new store's hash key must throw Fault rather than
  // fall back to some fixed key.
  qv_getentropy_fail_after(0, 5);
  EXPECT_THROW(new_skipped_key_store(), Fault);
  // Restores the entropy source for later tests; EXPECT_THROW does not return early, so this line
  // is reached even when the check fails.
  qv_getentropy_reset();
}

}  // namespace
}  // namespace qv::ratchet
