// The ratchet's three key derivations. They work on fixed-size values, allocate nothing,
// and wipe their intermediate output before returning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/aes.hpp"
#include "utils/secret.hpp"

namespace qv::ratchet {

inline constexpr std::size_t NONCE_BYTES = platform::GCM_NONCE_BYTES;

using KeyView = std::span<const std::uint8_t, KEY32_BYTES>;
using Nonce = std::array<std::uint8_t, NONCE_BYTES>;

struct RootStep {
  Key32 root_key;
  Key32 chain_key;
};

struct ChainStep {
  Key32 message_key;
  Key32 chain_key;
};

struct MessageKeys {
  Key32 aes_key;
  Nonce nonce{};
};

// HKDF-SHA256(salt = root key, ikm = KEM shared secret, "PQRatchetRootKDF_v1"), 64 bytes:
// the new root key, then the chain key.
RootStep kdf_root(KeyView root_key, KeyView shared_secret);

// HMAC-SHA256 under the chain key over 0x01 (message key) and over 0x02 (next chain key).
ChainStep kdf_chain(KeyView chain_key);

// HKDF-SHA256(32 zero bytes, message key, "PQRatchetMsgKey_v1"), 44 bytes: the AES-256 key,
// then the nonce with the message number XORed big-endian into its last four bytes.
MessageKeys expand_message_key(KeyView message_key, std::uint32_t message_number);

}  // namespace qv::ratchet
