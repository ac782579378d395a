// The PII scan export on arbitrary text and filters. The input is
//
//   filter length (1 byte; 255 = no filter pointer at all)   filter   text
//
// A result must be -1 (text or filter not UTF-8), -3, or a JSON array that fits the buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quorvantis.h"

namespace {

constexpr std::uint8_t kNoFilter = 255;
// Larger than any report of a 4 KiB input needs, except for pathological ones, which -3 covers.
constexpr std::size_t kOutputBytes = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool no_filter = data[0] == kNoFilter;
  const std::size_t filter_length = no_filter ? 0 : std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* filter = no_filter ? nullptr : data + 1;
  const std::uint8_t* text = data + 1 + filter_length;
  const std::size_t text_length = size - 1 - filter_length;

  static std::vector<std::uint8_t> out(kOutputBytes);
  const int result = quorvantis_pii_scan(text, text_length, filter, filter_length, out.data(), out.size());
  if (result == QUORVANTIS_ERR_OPERATION_FAILED || result > static_cast<int>(out.size())) __builtin_trap();
  if (result > 0 && (out[0] != '[' || out[static_cast<std::size_t>(result) - 1] != ']')) __builtin_trap();
  return 0;
}
