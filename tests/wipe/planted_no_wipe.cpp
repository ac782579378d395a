// The planted fault of the wipe checks: every wipe of the library does nothing. Linked into
// a test executable ahead of the utility library, these definitions take the place of
// src/utils/wipe.cpp there.
#include "utils/wipe.hpp"

namespace qv {

void wipe_bytes(void*, std::size_t) noexcept {}
void wipe_bytes(std::span<std::uint8_t>) noexcept {}
void wipe_bulk(void*, std::size_t) noexcept {}
void wipe_key32(Bytes32&) noexcept {}

}  // namespace qv
