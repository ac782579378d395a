#include "ratchet/skipped_keys.hpp"

#include <algorithm>

#include "utils/byte_cursor.hpp"
#include "utils/fault.hpp"
#include "utils/random.hpp"

namespace qv::ratchet {

namespace {

constexpr std::size_t kHashInputBytes = PEER_KEY_PREFIX_BYTES + 4;

}  // namespace

PeerKeyPrefix peer_key_prefix(PublicKeyView public_key) noexcept {
  PeerKeyPrefix prefix{};
  std::ranges::copy(public_key.first<PEER_KEY_PREFIX_BYTES>(), prefix.begin());
  return prefix;
}

SkippedKeyHash SkippedKeyHash::with_random_key() {
  std::array<std::uint8_t, SIPHASH_KEY_BYTES> key{};
  if (const int error = fill_os_random(key); error != 0)
    fault("Failed to draw the hash key of the skipped-message map: " + describe_os_error(error));
  return SkippedKeyHash(key);
}

std::size_t SkippedKeyHash::operator()(const SkippedKeyId& id) const noexcept {
  std::array<std::uint8_t, kHashInputBytes> input{};
  std::ranges::copy(id.peer_key_prefix, input.begin());
  store_u32_be(std::span(input).last<4>(), id.message_number);
  return static_cast<std::size_t>(siphash24(key_, input));
}

// The index is sized for MAX_SKIP entries once, here, so that it never rehashes: storing a key
// then makes no call from inside the C++ runtime to another of its functions, whose first
// call in the process goes through the dynamic linker's lazy binding (the runtime is not
// linked to bind at load, as this library is) and saves every vector register on the stack,
// where a key that passed through them would stay behind.
SkippedKeyStore::SkippedKeyStore(SkippedKeyHash hash) : index_(MAX_SKIP, hash) {}

SkippedKeyStore new_skipped_key_store() { return SkippedKeyStore(SkippedKeyHash::with_random_key()); }

const Key32* SkippedKeyStore::find(const SkippedKeyId& id) const noexcept {
  const auto found = index_.find(id);
  return found == index_.end() ? nullptr : &found->second->key;
}

// Stores `key` under `id`. An entry with that id is replaced, and counts as stored now; a new
// one that would make the store hold more than MAX_SKIP keys first drops the oldest, the key
// stored longest ago. The bound keeps a session's memory small whatever the peer sends; a
// store that refused new keys once full would instead, after MAX_SKIP lost messages, refuse
// every later message that needs a skip, for the rest of the session. The oldest key is the
// one least likely still to be needed, as with any message too old to decrypt: its message
// is then refused. The list's front is the oldest, so a drop searches nothing.
//
// The entry is made before the key is copied into it: a key passed straight to the insertion
// may sit in registers across the allocation, and a deep allocation (a thread's first)
// spills them onto the stack it leaves behind.
void SkippedKeyStore::store(const SkippedKeyId& id, const Key32& key) {
  if (const auto found = index_.find(id); found != index_.end()) {
    entries_.splice(entries_.end(), entries_, found->second);
    found->second->key = key;
    return;
  }
  if (entries_.size() >= MAX_SKIP) drop_oldest();
  SkippedKey& entry = entries_.emplace_back();
  entry.id = id;
  index_.emplace(id, std::prev(entries_.end()));
  entry.key = key;
}

void SkippedKeyStore::erase(const SkippedKeyId& id) noexcept {
  if (const auto found = index_.find(id); found != index_.end()) {
    entries_.erase(found->second);
    index_.erase(found);
  }
}

void SkippedKeyStore::drop_oldest() noexcept {
  index_.erase(entries_.front().id);
  entries_.pop_front();
}

void SkippedKeyStore::clear() noexcept {
  entries_.clear();
  index_.clear();
}

}  // namespace qv::ratchet
