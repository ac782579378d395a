// Wiping, observed in memory the test owns: secret holders are placed in a test buffer
// through an allocator, so the bytes can be read after the holder's lifetime has ended
// without reading a dead stack frame. The release build is optimised, which is where a
// plain memset before the end of a lifetime would be dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "getentropy_control.h"
#include "utils/fault.hpp"
#include "utils/random.hpp"
#include "utils/secret.hpp"

namespace qv {
namespace {

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 16;

// Bytes in the test's hands: a guard band, room for the objects, a guard band.
struct Arena {
  alignas(64) std::array<std::uint8_t, 2 * kGuardBytes + 256> bytes;
  Arena() { bytes.fill(kGuard); }

  std::span<const std::uint8_t> object_bytes(std::size_t n) const { return std::span(bytes).subspan(kGuardBytes, n); }
  bool guards_untouched(std::size_t n) const {
    const auto all = std::span(bytes);
    const auto before = all.first(kGuardBytes);
    const auto after = all.subspan(kGuardBytes + n);
    return std::ranges::all_of(before, [](auto b) { return b == kGuard; }) &&
           std::ranges::all_of(after, [](auto b) { return b == kGuard; });
  }
  bool object_zero(std::size_t n) const {
    return std::ranges::all_of(object_bytes(n), [](auto b) { return b == 0; });
  }
};

// Hands out the arena's object region; releasing it leaves the bytes as they are.
template <class T>
struct ArenaAllocator {
  using value_type = T;
  Arena* arena;
  explicit ArenaAllocator(Arena* a) noexcept : arena(a) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena(other.arena) {}
  T* allocate(std::size_t n) {
    if (n * sizeof(T) > arena->bytes.size() - 2 * kGuardBytes) throw std::bad_alloc();
    return reinterpret_cast<T*>(arena->bytes.data() + kGuardBytes);
  }
  void deallocate(T*, std::size_t) noexcept {}
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const noexcept {
    return arena == other.arena;
  }
};

template <class T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

Bytes32 all_ff() {
  Bytes32 b;
  b.fill(0xFF);
  return b;
}

TEST(WipeKey32, ZeroesExactlyTheThirtyTwoBytes) {
  Arena arena;
  {
    ArenaVector<Bytes32> keys(1, all_ff(), ArenaAllocator<Bytes32>(&arena));
    wipe_key32(keys[0]);
  }
  EXPECT_TRUE(arena.object_zero(32));
  EXPECT_TRUE(arena.guards_untouched(32));
}

TEST(SecretHolders, WipeWhenTheirScopeEnds) {
  Arena key_arena, local_arena;
  {
    ArenaVector<Key32> keys(1, Key32(all_ff()), ArenaAllocator<Key32>(&key_arena));
    ASSERT_FALSE(key_arena.object_zero(32));
  }
  {
    // The idiom for a local work buffer: a ScopedWipe beside it, last thing in the scope.
    ArenaVector<std::array<std::uint8_t, 100>> locals(1, ArenaAllocator<std::array<std::uint8_t, 100>>(&local_arena));
    locals[0].fill(0x3C);
    ScopedWipe wipe(locals[0]);
  }
  EXPECT_TRUE(key_arena.object_zero(32));
  EXPECT_TRUE(key_arena.guards_untouched(32));
  EXPECT_TRUE(local_arena.object_zero(100));
  EXPECT_TRUE(local_arena.guards_untouched(100));
}

// A secret is held while the random source fails; the fault unwinds through its holder.
void hold_secret_then_draw(Arena& arena) {
  ArenaVector<Key32> secret(1, Key32(all_ff()), ArenaAllocator<Key32>(&arena));
  const Bytes32 coins = random_bytes();
  secret[0][0] ^= coins[0];
}

TEST(SecretHolders, WipeWhileAFaultUnwinds) {
  Arena arena;
  qv_getentropy_fail_after(0, EIO);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(hold_secret_then_draw(arena), Fault);
  (void)::testing::internal::GetCapturedStderr();
  qv_getentropy_reset();
  EXPECT_TRUE(arena.object_zero(32));
  EXPECT_TRUE(arena.guards_untouched(32));
}

}  // namespace
}  // namespace qv
