// The byte buffer behind every PublicKey, SecretKey and Ciphertext object: capacity,
// pointer and length, owned. One type serves both while a result is being built (a pending
// buffer that a fault may discard) and once it sits in a Python object, so a secret-key
// buffer is wiped on every path that lets it go. Nothing here touches the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "utils/wipe.hpp"

namespace qv::python {

// Frees the storage of a buffer. Tests pass their own to look at the bytes as they go.
using FreeStorage = void (*)(std::uint8_t* data, std::size_t capacity) noexcept;

inline void free_storage(std::uint8_t* data, std::size_t /*capacity*/) noexcept { delete[] data; }

enum class WipeOnRelease : bool { kNo = false, kYes = true };

template <WipeOnRelease Wipe>
class OwnedBytes {
 public:
  // Zero-filled storage of exactly `length` bytes. Allocation failure ends the process.
  explicit OwnedBytes(std::size_t length) : data_(new std::uint8_t[length]()), length_(length), capacity_(length) {}
  // Takes over storage of `capacity` bytes of which the first `length` are the value.
  OwnedBytes(std::uint8_t* data, std::size_t length, std::size_t capacity, FreeStorage free) noexcept
      : data_(data), length_(length), capacity_(capacity), free_(free) {}

  OwnedBytes(OwnedBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        length_(std::exchange(other.length_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        free_(other.free_) {}
  OwnedBytes& operator=(OwnedBytes&&) = delete;
  OwnedBytes(const OwnedBytes&) = delete;
  OwnedBytes& operator=(const OwnedBytes&) = delete;
  ~OwnedBytes() { release(); }

  std::span<std::uint8_t> bytes() noexcept { return {data_, length_}; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data_, length_}; }
  template <std::size_t N>
  std::span<std::uint8_t, N> fixed() noexcept {
    return bytes().template first<N>();
  }
  std::size_t size() const noexcept { return length_; }
  std::size_t capacity() const noexcept { return capacity_; }

 private:
  // A secret key is zeroed over its value, then over the whole capacity, so no byte that
  // ever held key material survives into the allocator's free lists.
  void release() noexcept {
    if constexpr (Wipe == WipeOnRelease::kYes) {
      wipe_bytes(data_, length_);
      length_ = 0;
      wipe_bytes(data_, capacity_);
    }
    if (capacity_ != 0) free_(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }

  std::uint8_t* data_;
  std::size_t length_;
  std::size_t capacity_;
  FreeStorage free_ = free_storage;
};

using PlainBytes = OwnedBytes<WipeOnRelease::kNo>;
using SecretKeyBytes = OwnedBytes<WipeOnRelease::kYes>;

}  // namespace qv::python
