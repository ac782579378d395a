// Allocation failure inside an export ends the process with "memory allocation of N bytes
// failed" rather than returning -2. This executable interposes malloc (forwarding to the C
// library's) so that one chosen size can be made to fail; a sanitizer owns malloc itself, so
// sanitized builds leave this suite out.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "quorvantis.h"

extern "C" void* __libc_malloc(std::size_t size);

namespace {

std::atomic<std::size_t> failing_size{0};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* malloc(std::size_t size) {
  if (size != 0 && size == failing_size.load(std::memory_order_relaxed)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

namespace {

// The one heap block of a hybrid key generation: the pair of keys until they are copied out.
constexpr std::size_t kKeyPairBytes = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES + QUORVANTIS_KYBER_SECRET_KEY_BYTES + 2 * 32;
static_assert(kKeyPairBytes == 3648, "the death message below names this size");

void keygen_without_memory() {
  std::vector<std::uint8_t> pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  failing_size = kKeyPairBytes;
  quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size());
}

TEST(AllocationFailure, EndsTheProcessWithTheRequestedSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(keygen_without_memory(), "^memory allocation of 3648 bytes failed\n");
}

}  // namespace
