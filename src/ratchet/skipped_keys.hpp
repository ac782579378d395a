// The store of message keys kept for messages not yet received. An entry is named by the
// first 8 bytes of the peer public key it was derived under and its message number. Each
// store's index hashes with SipHash-2-4 under its own key from the operating system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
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

struct SkippedKey {
  SkippedKeyId id;
  Key32 key;
};

// At most MAX_SKIP keys, in the order they were stored (oldest first), with an index by id.
// Each key wipes itself when its entry goes: used, dropped, or the store released.
class SkippedKeyStore {
 public:
  explicit SkippedKeyStore(SkippedKeyHash hash);
  SkippedKeyStore(SkippedKeyStore&&) noexcept = default;  // a list's iterators survive its move
  SkippedKeyStore& operator=(SkippedKeyStore&&) noexcept = default;
  SkippedKeyStore(const SkippedKeyStore&) = delete;
  SkippedKeyStore& operator=(const SkippedKeyStore&) = delete;

  std::size_t size() const noexcept { return entries_.size(); }
  SkippedKeyHash hash_function() const { return index_.hash_function(); }
  std::list<SkippedKey>::const_iterator begin() const noexcept { return entries_.begin(); }
  std::list<SkippedKey>::const_iterator end() const noexcept { return entries_.end(); }

  // The key stored under `id`, or nullptr.
  const Key32* find(const SkippedKeyId& id) const noexcept;
  void store(const SkippedKeyId& id, const Key32& key);
  void erase(const SkippedKeyId& id) noexcept;
  // Drops every key.
  void clear() noexcept;

 private:
  void drop_oldest() noexcept;

  std::list<SkippedKey> entries_;  // oldest first
  std::unordered_map<SkippedKeyId, std::list<SkippedKey>::iterator, SkippedKeyHash> index_;
};

// An empty store with a freshly drawn hash key.
SkippedKeyStore new_skipped_key_store();

}  // namespace qv::ratchet
