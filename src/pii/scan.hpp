// The scan behind quorvantis_pii_scan: the country filter, the validators, the matches and
// their JSON report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pii/patterns.hpp"

namespace qv::pii {

// The items of a comma-separated text, one per step: each piece between commas, trimmed
// of white space at both ends, with the pieces left empty passed over.
class CommaListIterator {
 public:
  explicit CommaListIterator(std::string_view text) noexcept : rest_(text) {}
  std::optional<std::string_view> next() noexcept;

 private:
  std::string_view rest_;
  bool done_ = false;
};

inline CommaListIterator split_comma_list(std::string_view text) noexcept { return CommaListIterator(text); }

// Both look only at the ASCII digits of a match and pass over everything else.
bool luhn_check(std::string_view matched) noexcept;
bool us_ssn_check(std::string_view matched) noexcept;

// Text that can stand between the quotation marks of a JSON string.
std::string json_escape(std::string_view text);

struct PiiMatch {
  std::string pattern_id;
  std::string pattern_name;
  std::string category;
  std::string matched_text;
  std::string country_code;
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint8_t sensitivity = DEFAULT_SENSITIVITY;
};

// The accepted matches of `patterns` in `text` (valid UTF-8), grouped by pattern in list
// order and ascending within one pattern. Only patterns whose country is in `filter` are
// searched; an empty filter selects all.
std::vector<PiiMatch> find_pii(std::span<const PiiPattern> patterns, std::string_view text,
                               std::span<const std::string_view> filter);

// The compact JSON array of the matches, in their order.
std::string pii_report_json(std::span<const PiiMatch> matches);

// A JSON report as it is written: held while it fits `keep_limit` bytes, then only counted,
// so a report longer than its reader can take costs no memory. Its buffer never grows past
// keep_limit.
class ReportText {
 public:
  explicit ReportText(std::size_t keep_limit) noexcept : keep_limit_(keep_limit) {}

  void append(std::string_view piece);
  // Every byte appended so far, held or not (SIZE_MAX once that no longer fits a size_t).
  std::size_t length() const noexcept { return length_; }
  // The whole text, or nothing once it outgrew keep_limit.
  std::optional<std::string_view> text() const noexcept {
    if (length_ > keep_limit_) return std::nullopt;
    return std::string_view(held_.data(), held_.size());
  }

 private:
  std::vector<char> held_;
  std::size_t length_ = 0;
  std::size_t keep_limit_;
};

// pii_report_json(find_pii(patterns, text, filter)), written match by match as the scan
// accepts them, with no list of matches in between; held only up to keep_limit.
ReportText pii_report(std::span<const PiiPattern> patterns, std::string_view text,
                      std::span<const std::string_view> filter, std::size_t keep_limit);

}  // namespace qv::pii
