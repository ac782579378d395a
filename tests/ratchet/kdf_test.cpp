// The three derivations against the independent HMAC/HKDF model in reference.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "ratchet/kdf.hpp"
#include "ratchet/reference.hpp"
#include "support/test_support.hpp"

namespace qv::ratchet {
namespace {

using test::to_hex;

std::array<std::uint8_t, 32> pattern(std::uint8_t seed) {
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return bytes;
}

TEST(RatchetKdf, RootStepIsHkdfSaltedWithTheRootKey) {
  const auto shared_secret = pattern(0x51);
  for (const auto& root_key : {pattern(0x00), pattern(0xA0)}) {
    const RootStep step = kdf_root(root_key, shared_secret);
    const auto expected = reference::root_step(root_key, shared_secret);
    EXPECT_EQ(to_hex(step.root_key.span()), to_hex(expected.first));
    EXPECT_EQ(to_hex(step.chain_key.span()), to_hex(expected.second));
  }
  // An all-zero root key is what RFC 5869 uses when no salt is given.
  const std::array<std::uint8_t, 32> zero_root{};
  const RootStep step = kdf_root(zero_root, shared_secret);
  const auto unsalted = reference::hkdf_sha256({}, shared_secret, "PQRatchetRootKDF_v1", 64);
  EXPECT_EQ(to_hex(step.root_key.span()) + to_hex(step.chain_key.span()), to_hex(unsalted));
}

TEST(RatchetKdf, ChainStepIsTwoHmacsUnderTheChainKey) {
  const auto chain_key = pattern(0x13);
  const ChainStep first = kdf_chain(chain_key);
  const auto expected = reference::chain_step(chain_key);
  EXPECT_EQ(to_hex(first.message_key.span()), to_hex(expected.first));
  EXPECT_EQ(to_hex(first.chain_key.span()), to_hex(expected.second));
  EXPECT_NE(to_hex(first.message_key.span()), to_hex(first.chain_key.span()));

  // Stepping the next chain key gives the next message's key.
  const ChainStep second = kdf_chain(first.chain_key);
  EXPECT_EQ(to_hex(second.message_key.span()), to_hex(reference::chain_step(expected.second).first));
}

// The raw 44-byte output is key || nonce; the message number is XORed big-endian into the
// nonce's last four bytes and nowhere else.
TEST(RatchetKdf, MessageKeyAndNonceXor) {
  const auto message_key = pattern(0x77);
  const auto okm = reference::hkdf_sha256(std::array<std::uint8_t, 32>{}, message_key, "PQRatchetMsgKey_v1", 44);
  const struct {
    std::uint32_t number;
    std::array<std::uint8_t, 4> mask;
  } cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},
      {1, {0x00, 0x00, 0x00, 0x01}},
      {258, {0x00, 0x00, 0x01, 0x02}},
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const MessageKeys keys = expand_message_key(message_key, c.number);
    EXPECT_EQ(to_hex(keys.aes_key.span()), to_hex(std::span(okm).first(32)));
    std::array<std::uint8_t, 12> nonce{};
    std::memcpy(nonce.data(), okm.data() + 32, nonce.size());
    for (std::size_t i = 0; i < 4; ++i) nonce[8 + i] = static_cast<std::uint8_t>(nonce[8 + i] ^ c.mask[i]);
    EXPECT_EQ(to_hex(keys.nonce), to_hex(nonce));
  }
}

}  // namespace
}  // namespace qv::ratchet
