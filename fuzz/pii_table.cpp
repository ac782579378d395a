// The pattern-table reader on arbitrary documents: the hand-written JSON scan, the
// expression text and its compilation, then a scan of a fixed sample with whatever patterns
// came out and the JSON report of what they found.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pii/patterns.hpp"
#include "pii/scan.hpp"
#include "utils/fault.hpp"

namespace {

constexpr std::string_view kSample =
    "Card 4000-1234-5678-9017, SSN 123-45-6789, mail jo.doe@example.org, P.O. Box 1234, AE070331234567890123456";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::pii;
  const auto patterns = load_pii_patterns(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const auto matches = find_pii(patterns, kSample, {});
    const std::string report = pii_report_json(matches);
    if (report.empty() || report.front() != '[' || report.back() != ']') __builtin_trap();
  } catch (const qv::Fault&) {
    // A search that ran into the fuzz build's step limit: a fuzzed expression backtracking
    // without bound, reported as the scan reports any search error.
  }
  return 0;
}
