// The scan behind quorvantis_pii_scan: the country filter, the validators, the matches and
// their JSON report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Text kept in blocks of one size, each filled before the next is taken. A buffer that
// doubles as it grows holds the old copy and the new one at once while it moves, twice the
// text; these blocks never move, so the text costs its length rounded up to a whole block
// (and the list of blocks, a pointer a block).
class TextBlocks {
 public:
  explicit TextBlocks(std::size_t block_bytes) noexcept : block_bytes_(block_bytes) {}

  void append(std::string_view piece);
  std::size_t size() const noexcept { return size_; }
  // The bytes of the blocks taken.
  std::size_t capacity() const noexcept { return blocks_.size() * block_bytes_; }
  // Writes all size() bytes, in order, from `out` on.
  void copy_to(char* out) const noexcept;
  // Releases every block.
  void clear() noexcept;

 private:
  std::size_t block_bytes_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;  // free bytes at the end of the last block
};

// Large enough that taking a block costs nothing beside filling it (blocks of 16 KiB to
// 256 KiB scan alike), small beside the reports whose memory matters.
inline constexpr std::size_t REPORT_BLOCK_BYTES = std::size_t{64} << 10;

// A JSON report as it is written: held while it fits `keep_limit` bytes, then only counted,
// so a report longer than its reader can take costs no memory. It holds at most its length,
// and at most keep_limit, rounded up to whole blocks.
class ReportText {
 public:
  explicit ReportText(std::size_t keep_limit, std::size_t block_bytes = REPORT_BLOCK_BYTES) noexcept
      : held_(block_bytes), keep_limit_(keep_limit) {}

  void append(std::string_view piece);
  // Every byte appended so far, held or not (SIZE_MAX once that no longer fits a size_t).
  std::size_t length() const noexcept { return length_; }
  // Whether the whole text is held: it never outgrew keep_limit.
  bool held() const noexcept { return length_ <= keep_limit_; }
  // Copies the whole text to the front of `out` and nothing else; false, with nothing
  // written, when it is not held or does not fit `out`.
  bool copy_to(std::span<std::uint8_t> out) const noexcept;
  // The bytes of storage taken (none once outgrown).
  std::size_t held_bytes() const noexcept { return held_.capacity(); }

 private:
  TextBlocks held_;
  std::size_t length_ = 0;
  std::size_t keep_limit_;
};

// pii_report_json(find_pii(patterns, text, filter)), written match by match as the scan
// accepts them, with no list of matches in between; held only up to keep_limit.
ReportText pii_report(std::span<const PiiPattern> patterns, std::string_view text,
                      std::span<const std::string_view> filter, std::size_t keep_limit);

}  // namespace qv::pii
