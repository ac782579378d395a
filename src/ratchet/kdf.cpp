/*
 * Derives the ratchet's keys. kdf_root runs HKDF with the root key as salt over a shared secret
 * and splits the 64 output bytes into a new root key and chain key. kdf_chain advances a chain
 * with two HMAC-SHA256 calls on different one-byte inputs. expand_message_key turns a message key
 * into an AES key and a nonce that carries the message number. Intermediate HKDF output lives in
 * SecretArray buffers.
 */
#include "ratchet/kdf.hpp"

#include <algorithm>
#include <string_view>

#include "platform/kdf.hpp"
#include "utils/as_bytes.hpp"
#include "utils/byte_cursor.hpp"
#include "utils/fault.hpp"

namespace qv::ratchet {

namespace {

constexpr std::string_view kRootLabel = "PQRatchetRootKDF_v1";
constexpr std::string_view kMessageKeyLabel = "PQRatchetMsgKey_v1";
constexpr std::uint8_t kMessageKeyInput = 0x01;
constexpr std::uint8_t kChainKeyInput = 0x02;
constexpr std::array<std::uint8_t, KEY32_BYTES> kZeroSalt{};

constexpr std::size_t ROOT_OUTPUT_BYTES = 2 * KEY32_BYTES;
constexpr std::size_t MESSAGE_OUTPUT_BYTES = KEY32_BYTES + NONCE_BYTES;
// The message number is XORed into the last four nonce bytes.
constexpr std::size_t NONCE_COUNTER_OFFSET = NONCE_BYTES - 4;

void derive(std::span<const std::uint8_t> salt, KeyView ikm, std::string_view label, std::span<std::uint8_t> out) {
  // A false return from HKDF is treated as a fault, not as a recoverable error.
  if (!platform::hkdf(salt, ikm, as_bytes(label), out)) fault("HKDF-SHA256 output length out of range");
}

}  // namespace

RootStep kdf_root(KeyView root_key, KeyView shared_secret) {
  SecretArray<ROOT_OUTPUT_BYTES> okm;  // wiped when it goes out of scope
  derive(root_key, shared_secret, kRootLabel, okm.span());
  RootStep step;
  std::ranges::copy(okm.span().first<KEY32_BYTES>(), step.root_key.data());
  // The output is exactly 64 bytes, so the first and last 32 do not overlap.
  std::ranges::copy(okm.span().last<KEY32_BYTES>(), step.chain_key.data());
  return step;
}

ChainStep kdf_chain(KeyView chain_key) {
  ChainStep step;
  // The two different inputs, 0x01 and 0x02, give separate message and chain keys from one chain
  // key. The next step starts from step.chain_key.
  platform::hmac_sha256(chain_key, std::span(&kMessageKeyInput, 1), step.message_key.span());
  platform::hmac_sha256(chain_key, std::span(&kChainKeyInput, 1), step.chain_key.span());
  return step;
}

MessageKeys expand_message_key(KeyView message_key, std::uint32_t message_number) {
  SecretArray<MESSAGE_OUTPUT_BYTES> okm;
  derive(kZeroSalt, message_key, kMessageKeyLabel, okm.span());
  MessageKeys keys;
  std::ranges::copy(okm.span().first<KEY32_BYTES>(), keys.aes_key.data());
  std::ranges::copy(okm.span().last<NONCE_BYTES>(), keys.nonce.begin());

  std::array<std::uint8_t, 4> counter{};
  store_u32_be(counter, message_number);
  // For message_number 5, the counter is 00 00 00 05. Only the nonce's final byte changes, for
  // example from 0x10 to 0x15.
  for (std::size_t i = 0; i < counter.size(); ++i) keys.nonce[NONCE_COUNTER_OFFSET + i] ^= counter[i];
  return keys;
}

}  // namespace qv::ratchet
