// The skipped-key store on its own: at most MAX_SKIP keys, the oldest dropped first, and a
// key stored again under an id already there replacing that entry.
#include <gtest/gtest.h>

#include <vector>

#include "ratchet/skipped_keys.hpp"

namespace qv::ratchet {
namespace {

SkippedKeyId id_of(std::uint32_t number, std::uint8_t prefix = 1) { return {{prefix, 0, 0, 0, 0, 0, 0, 0}, number}; }

Key32 key_of(std::uint32_t value) {
  Key32 key;
  for (std::size_t i = 0; i < 4; ++i) key[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return key;
}

bool holds(const SkippedKeyStore& store, const SkippedKeyId& id, std::uint32_t value) {
  const Key32* key = store.find(id);
  return key != nullptr && key->array() == key_of(value).array();
}

std::vector<std::uint32_t> numbers_in_order(const SkippedKeyStore& store) {
  std::vector<std::uint32_t> numbers;
  for (const auto& [id, key] : store) numbers.push_back(id.message_number);
  return numbers;
}

TEST(SkippedKeyStore, HoldsAtMostMaxSkipKeysAndDropsTheOldestFirst) {
  SkippedKeyStore store = new_skipped_key_store();
  for (std::uint32_t n = 0; n < MAX_SKIP; ++n) store.store(id_of(n), key_of(n));
  ASSERT_EQ(store.size(), MAX_SKIP);

  // Stored again: replaced in place of a new entry, nothing dropped, and now the newest.
  store.store(id_of(0), key_of(7000));
  EXPECT_EQ(store.size(), MAX_SKIP);
  EXPECT_TRUE(holds(store, id_of(0), 7000));
  EXPECT_TRUE(holds(store, id_of(1), 1));
  EXPECT_EQ(numbers_in_order(store).back(), 0u);

  // A new id drops the oldest: 1, since 0 was stored again.
  store.store(id_of(MAX_SKIP), key_of(MAX_SKIP));
  EXPECT_EQ(store.size(), MAX_SKIP);
  EXPECT_EQ(store.find(id_of(1)), nullptr);
  EXPECT_TRUE(holds(store, id_of(0), 7000));

  // The same number under another prefix is another entry.
  store.store(id_of(5, 2), key_of(2005));
  EXPECT_EQ(store.find(id_of(2)), nullptr);
  EXPECT_TRUE(holds(store, id_of(5, 2), 2005));
  EXPECT_TRUE(holds(store, id_of(5), 5));

  // A key taken out leaves room: the next store drops nothing.
  store.erase(id_of(500));
  EXPECT_EQ(store.size(), MAX_SKIP - 1);
  store.store(id_of(MAX_SKIP + 1), key_of(MAX_SKIP + 1));
  EXPECT_EQ(store.size(), MAX_SKIP);
  EXPECT_TRUE(holds(store, id_of(3), 3));
  const auto order = numbers_in_order(store);
  EXPECT_EQ(std::vector<std::uint32_t>(order.begin(), order.begin() + 2), (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(std::vector<std::uint32_t>(order.end() - 4, order.end()),
            (std::vector<std::uint32_t>{0, MAX_SKIP, 5, MAX_SKIP + 1}));

  store.clear();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.find(id_of(3)), nullptr);
}

}  // namespace
}  // namespace qv::ratchet
