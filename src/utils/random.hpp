// Random bytes from the operating system (getentropy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "utils/wipe.hpp"

namespace qv {

// The largest request getentropy accepts.
inline constexpr std::size_t GETENTROPY_MAX_BYTES = 256;
// Stands in for an errno that was not a positive number.
inline constexpr std::uint32_t ERRNO_NOT_POSITIVE_CODE = 0x80000001u;

// 32 bytes from one getentropy call; faults with "Failed to generate random bytes: ..." when
// the operating system cannot supply them.
Bytes32 random_bytes();

// Fills the buffer from getentropy in chunks of at most 256 bytes. Returns the errno of a
// failed call (already mapped: never 0), or 0 on success; nothing is retried.
int fill_os_random(std::span<std::uint8_t> out) noexcept;

// The diagnostic form of an operating-system error number:
// `Error { os_error: 5, description: "Input/output error" }`, or the internal_code form
// for a value that is not positive.
std::string describe_os_error(int error_number);

}  // namespace qv
