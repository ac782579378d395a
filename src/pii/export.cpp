// quorvantis_pii_scan: the C entry of the PII scanner.
#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "c_api/fault_point.hpp"
#include "c_api/guard.hpp"
#include "pii/scan.hpp"
#include "quorvantis.h"
#include "utils/utf8.hpp"

using namespace qv;
using namespace qv::capi;

extern "C" int quorvantis_pii_scan(const uint8_t* text, size_t text_len, const uint8_t* countries, size_t countries_len,
                                   uint8_t* out, size_t out_cap) noexcept {
  if (text == nullptr || out == nullptr) return ERR_INVALID_ARGUMENT;
  const std::string_view subject(reinterpret_cast<const char*>(text), text_len);
  if (!is_valid_utf8(subject)) return ERR_INVALID_ARGUMENT;
  // A NULL or empty filter is no filter; its bytes are then not read at all.
  const bool filtered = countries != nullptr && countries_len != 0;
  const std::string_view filter_text =
      filtered ? std::string_view(reinterpret_cast<const char*>(countries), countries_len) : std::string_view();
  if (filtered && !is_valid_utf8(filter_text)) return ERR_INVALID_ARGUMENT;
  return guarded([&] {
    std::vector<std::string_view> filter;
    auto items = pii::split_comma_list(filter_text);
    while (const auto item = items.next()) filter.push_back(*item);
    // Held only while it fits what the caller can take; past that only its length counts.
    const std::size_t room = std::min(out_cap, MAX_REPORTABLE_BYTES);
    const pii::ReportText report = pii::pii_report(pii::pii_patterns(), subject, filter, room);
    capi::fault_point("pii_scan");  // the whole report written, nothing copied out yet
    if (report.length() > MAX_REPORTABLE_BYTES) fault("result too long to report");
    // The one copy into `out`, made only once the whole report is held and known to fit.
    if (!report.copy_to(std::span(out, room))) return ERR_BUFFER_TOO_SMALL;
    return static_cast<int>(report.length());
  });
}
