// The release of the buffers behind PublicKey, SecretKey and Ciphertext, watched at the
// moment the storage is freed: a secret key must be all zeros over its whole capacity by
// then, on a normal release and while a fault unwinds; the other classes are not wiped.
#include "python_bindings/owned_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "utils/fault.hpp"

namespace qv::python {
namespace {

// What the storage held when it was freed, and how large it was.
std::vector<std::uint8_t> freed_contents;
int free_calls = 0;

void record_and_free(std::uint8_t* data, std::size_t capacity) noexcept {
  freed_contents.assign(data, data + capacity);
  ++free_calls;
  delete[] data;
}

// Storage of `capacity` bytes of 0xA5 whose first `length` bytes are the value.
struct Fixture {
  static constexpr std::uint8_t kFill = 0xA5;
  std::size_t capacity;

  template <class Bytes>
  Bytes make(std::size_t length) const {
    auto* storage = new std::uint8_t[capacity];
    std::memset(storage, kFill, capacity);
    return Bytes(storage, length, capacity, record_and_free);
  }
};

class OwnedBytesRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    freed_contents.clear();
    free_calls = 0;
  }
  static bool all_zero() {
    return std::all_of(freed_contents.begin(), freed_contents.end(), [](std::uint8_t b) { return b == 0; });
  }
};

TEST_F(OwnedBytesRelease, SecretKeyIsZeroOverItsWholeCapacityWhenFreed) {
  // Capacity beyond the length, as a buffer grown by key generation may have.
  for (const std::size_t capacity : {std::size_t{2400}, std::size_t{4096}}) {
    SCOPED_TRACE(capacity);
    SetUp();
    const Fixture fixture{capacity};
    { const auto bytes = fixture.make<SecretKeyBytes>(2400); }
    ASSERT_EQ(free_calls, 1);
    EXPECT_EQ(freed_contents.size(), capacity);
    EXPECT_TRUE(all_zero());
  }
}

TEST_F(OwnedBytesRelease, SecretKeyIsWipedWhileAFaultUnwinds) {
  const Fixture fixture{2400};
  EXPECT_THROW(
      {
        const auto pending = fixture.make<SecretKeyBytes>(2400);
        fault("object allocation failed");
      },
      Fault);
  ASSERT_EQ(free_calls, 1);
  EXPECT_TRUE(all_zero());
}

TEST_F(OwnedBytesRelease, MovedFromBufferReleasesNothingAndTheNewOwnerWipesOnce) {
  const Fixture fixture{2400};
  {
    auto first = fixture.make<SecretKeyBytes>(2400);
    const SecretKeyBytes second(std::move(first));
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(second.size(), 2400u);
  }
  EXPECT_EQ(free_calls, 1);
  EXPECT_TRUE(all_zero());
}

TEST_F(OwnedBytesRelease, PublicValuesAreFreedUnchanged) {
  const Fixture fixture{1184};
  { const auto bytes = fixture.make<PlainBytes>(1184); }
  ASSERT_EQ(free_calls, 1);
  EXPECT_EQ(freed_contents, std::vector<std::uint8_t>(1184, Fixture::kFill));
}

}  // namespace
}  // namespace qv::python
