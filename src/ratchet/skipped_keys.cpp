#include "ratchet/skipped_keys.hpp"

#include <algorithm>

#include "utils/byte_cursor.hpp"
#include "utils/fault.hpp"
#include "utils/random.hpp"

namespace qv::ratchet {

namespace {

constexpr std::size_t kBucketsAtStart = 0;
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

SkippedKeyMap new_skipped_key_map() { return SkippedKeyMap(kBucketsAtStart, SkippedKeyHash::with_random_key()); }

}  // namespace qv::ratchet
