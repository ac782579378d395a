/*
 * Implements SecretBuffer's moves, release and hand-over. A move takes the pointer and size and
 * leaves the source with size 0, so the source's destructor has nothing to wipe.
 */
#include "utils/secret.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv {

namespace {

// Small enough that a piece just copied is still in the first-level cache when it is zeroed.
constexpr std::size_t kHandOverPiece = std::size_t{16} << 10;

}  // namespace

// make_unique_for_overwrite leaves the bytes uninitialised; the owner must write all size bytes
// before reading them.
SecretBuffer::SecretBuffer(std::size_t size) : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size)), size_(size) {}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  // Without this guard, self-assignment would wipe and free the very buffer it is about to take.
  if (this != &other) {
    release();
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SecretBuffer::hand_over(std::uint8_t* out) noexcept {
  for (std::size_t at = 0; at < size_; at += kHandOverPiece) {
    // A 40 KiB buffer goes as 16 KiB, 16 KiB and 8 KiB pieces.
    const std::size_t n = std::min(kHandOverPiece, size_ - at);
    std::memcpy(out + at, bytes_.get() + at, n);
    wipe_bulk(bytes_.get() + at, n);
  }
  bytes_.reset();
  size_ = 0;
}

void SecretBuffer::release() noexcept {
  if (bytes_) wipe_bulk(bytes_.get(), size_);
  bytes_.reset();
  size_ = 0;
}

}  // namespace qv
