#include "utils/wipe.hpp"

#include <cstring>

namespace qv {

void wipe_bytes(void* data, std::size_t size) noexcept {
  volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void wipe_bytes(std::span<std::uint8_t> bytes) noexcept { wipe_bytes(bytes.data(), bytes.size()); }

void wipe_bulk(void* data, std::size_t size) noexcept {
  std::memset(data, 0, size);
  // The barrier claims to read the buffer, so the stores before it must happen.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

void wipe_key32(Bytes32& key) noexcept { wipe_bytes(key.data(), key.size()); }

}  // namespace qv
