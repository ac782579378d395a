// RAII holders for secret bytes. Their destructors wipe, so a secret is zeroed on every
// path out of its scope: normal return, early return and a fault unwinding the call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "utils/wipe.hpp"

namespace qv {

// A fixed-size secret on the stack or inside another object.
template <std::size_t N>
class SecretArray {
 public:
  static constexpr std::size_t kSize = N;

  SecretArray() noexcept = default;
  explicit SecretArray(std::span<const std::uint8_t, N> bytes) noexcept {
    std::memcpy(bytes_.data(), bytes.data(), N);
  }
  SecretArray(const SecretArray& other) noexcept = default;
  SecretArray& operator=(const SecretArray& other) noexcept = default;
  ~SecretArray() { wipe_bytes(bytes_.data(), N); }

  std::uint8_t* data() noexcept { return bytes_.data(); }
  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  static constexpr std::size_t size() noexcept { return N; }
  std::uint8_t& operator[](std::size_t i) noexcept { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const noexcept { return bytes_[i]; }

  std::span<std::uint8_t, N> span() noexcept { return std::span<std::uint8_t, N>(bytes_); }
  std::span<const std::uint8_t, N> span() const noexcept { return std::span<const std::uint8_t, N>(bytes_); }
  operator std::span<std::uint8_t, N>() noexcept { return span(); }
  operator std::span<const std::uint8_t, N>() const noexcept { return span(); }
  std::array<std::uint8_t, N>& array() noexcept { return bytes_; }
  const std::array<std::uint8_t, N>& array() const noexcept { return bytes_; }

  void wipe() noexcept { wipe_bytes(bytes_.data(), N); }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

using Key32 = SecretArray<KEY32_BYTES>;

// Allocator that wipes every block over its whole capacity before releasing it, so a
// vector of secrets is zeroed on destruction and on every reallocation. The wipe runs at
// memset speed: such a block may hold a whole message.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    wipe_bulk(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// Heap bytes holding a secret; wiped over the whole capacity when released.
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// Heap bytes that the code making them writes whole at once, above all a decrypted message:
// made unfilled, since zeroing them first would be one more pass over the message, and wiped
// when released, whether or not the message authenticated. hand_over() copies them out and
// zeroes them in one pass, piece by piece while each piece is still in cache, then releases
// them with nothing more to wipe.
class SecretBuffer {
 public:
  SecretBuffer() noexcept = default;
  explicit SecretBuffer(std::size_t size);
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() { release(); }

  std::uint8_t* data() noexcept { return bytes_.get(); }
  std::size_t size() const noexcept { return size_; }
  std::span<std::uint8_t> span() noexcept { return {bytes_.get(), size_}; }

  // Copies all size() bytes to `out`, zeroing each piece once copied, and releases the
  // buffer: it is empty afterwards.
  void hand_over(std::uint8_t* out) noexcept;

 private:
  void release() noexcept;

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace qv

namespace qv {

// Wipes a plain object (a polynomial vector, a work buffer) when the scope ends, with the
// memset-speed wipe: these objects run to kilobytes on the KEM's hot path.
class ScopedWipe {
 public:
  template <class T>
  explicit ScopedWipe(T& object) noexcept : data_(&object), size_(sizeof(T)) {}
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;
  ~ScopedWipe() { wipe_bulk(data_, size_); }

 private:
  void* data_;
  std::size_t size_;
};

}  // namespace qv
