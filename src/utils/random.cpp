/*
 * Reads random bytes from getentropy and turns a failing errno into a diagnostic string.
 * random_bytes takes 32 bytes in a single call and faults with describe_os_error's text on
 * failure. fill_os_random loops in chunks instead and returns the error number rather than
 * faulting.
 */
#include "utils/random.hpp"

#include <unistd.h>

#include <cerrno>

#include "utils/fault.hpp"
#include "utils/os_error_text.h"
#include "utils/utf8.hpp"

namespace qv {

namespace {

// Room for the system's message; one that does not fit is left out.
constexpr std::size_t ERROR_TEXT_BYTES = 128;

// Escapes only double quotes and backslashes; for example, a"b becomes "a\"b".
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe_os_error(int error_number) {
  if (error_number <= 0) {
    return "Error { internal_code: " + std::to_string(ERRNO_NOT_POSITIVE_CODE) +
           ", description: \"errno: did not return a positive value\" }";
  }
  std::string out = "Error { os_error: " + std::to_string(error_number);
  // Zero-filled, so the buffer is terminated even if the call writes nothing.
  char buffer[ERROR_TEXT_BYTES] = {};
  // No description when the system has no message for the number.
  if (qv_os_error_text(error_number, buffer, sizeof buffer) == 0 && is_valid_utf8(std::string_view(buffer)))
    out += ", description: " + quoted(buffer);
  out += " }";
  return out;
}

int fill_os_random(std::span<std::uint8_t> out) noexcept {
  while (!out.empty()) {
    // 600 bytes are requested as 256, 256 and then 88.
    const std::size_t chunk = out.size() < GETENTROPY_MAX_BYTES ? out.size() : GETENTROPY_MAX_BYTES;
    // A non-positive errno becomes -1, so a failure can never return the 0 that means success.
    if (::getentropy(out.data(), chunk) != 0) return errno > 0 ? errno : -1;
    out = out.subspan(chunk);
  }
  return 0;
}

Bytes32 random_bytes() {
  Bytes32 bytes{};
  if (::getentropy(bytes.data(), bytes.size()) == 0) return bytes;
  // errno is copied at once, before building the message runs other calls that may change it.
  const int error_number = errno;
  fault("Failed to generate random bytes: " + describe_os_error(error_number));
}

}  // namespace qv
