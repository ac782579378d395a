#include "utils/random.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "utils/fault.hpp"
#include "utils/utf8.hpp"

namespace qv {

namespace {

// Accepts both strerror_r flavours: GNU returns the text, XSI fills the buffer.
[[maybe_unused]] const char* strerror_text(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* strerror_text(const char* result, const char*) { return result; }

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
  char buffer[128] = {};
  const char* text = strerror_text(::strerror_r(error_number, buffer, sizeof buffer), buffer);
  if (text != nullptr && is_valid_utf8(std::string_view(text))) out += ", description: " + quoted(text);
  out += " }";
  return out;
}

int fill_os_random(std::span<std::uint8_t> out) noexcept {
  while (!out.empty()) {
    const std::size_t chunk = out.size() < GETENTROPY_MAX_BYTES ? out.size() : GETENTROPY_MAX_BYTES;
    if (::getentropy(out.data(), chunk) != 0) return errno > 0 ? errno : -1;
    out = out.subspan(chunk);
  }
  return 0;
}

Bytes32 random_bytes() {
  Bytes32 bytes{};
  if (::getentropy(bytes.data(), bytes.size()) == 0) return bytes;
  const int error_number = errno;
  fault("Failed to generate random bytes: " + describe_os_error(error_number));
}

}  // namespace qv
