// The store of message keys kept for messages not yet received. An entry is named by the
// first 8 bytes of the peer public key it was derived under and its message number. Each
// map hashes with SipHash-2-4 under its own key from the operating system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "ratchet/header/ratchet_header.hpp"
#include "ratchet/siphash.hpp"
#include "utils/secret.hpp"

namespace qv::ratchet {

// How far one decrypt may advance a receiving chain, and how many keys a session may hold.
inline constexpr std::uint32_t MAX_SKIP = 1000;
inline constexpr std::size_t PEER_KEY_PREFIX_BYTES = 8;

using PeerKeyPrefix = std::array<std::uint8_t, PEER_KEY_PREFIX_BYTES>;

struct SkippedKeyId {
  PeerKeyPrefix peer_key_prefix;
  std::uint32_t message_number;

  bool operator==(const SkippedKeyId&) const = default;
};

PeerKeyPrefix peer_key_prefix(PublicKeyView public_key) noexcept;

class SkippedKeyHash {
 public:
  // A fresh key from the operating system; a failure to draw it is a fault.
  static SkippedKeyHash with_random_key();

  std::size_t operator()(const SkippedKeyId& id) const noexcept;

 private:
  explicit SkippedKeyHash(const std::array<std::uint8_t, SIPHASH_KEY_BYTES>& key) noexcept : key_(key) {}

  std::array<std::uint8_t, SIPHASH_KEY_BYTES> key_;
};

using SkippedKeyMap = std::unordered_map<SkippedKeyId, Key32, SkippedKeyHash>;

// An empty map with a freshly drawn hash key.
SkippedKeyMap new_skipped_key_map();

}  // namespace qv::ratchet
