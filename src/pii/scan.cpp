/*
 * Runs the pattern list over one text and writes what it finds as JSON. for_each_accepted drives a
 * single MatchScratch through each selected pattern's for_each_match and hands every match its
 * validator accepts to a callback. find_pii copies those matches into PiiMatch records, and
 * pii_report writes them straight into a ReportText. Both reports are built by the same
 * append_array and append_object, so pii_report's held text is byte for byte the text
 * pii_report_json gives for the same matches. ReportText keeps its bytes in TextBlocks until they
 * pass keep_limit, and after that it only counts them.
 */
#include "pii/scan.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

#include "pii/unicode.hpp"

namespace qv::pii {

namespace {

// A match with more or fewer ASCII digits than this is rejected by us_ssn_check.
constexpr std::size_t kSsnDigits = 9;
constexpr unsigned kLuhnModulus = 10;

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// An empty filter selects every pattern. Otherwise the country code must equal one item exactly,
// with case kept.
bool selected(const PiiPattern& pattern, std::span<const std::string_view> filter) noexcept {
  return filter.empty() || std::ranges::find(filter, std::string_view(pattern.country_code)) != filter.end();
}

// A pattern flagged with a validator but given no validator name is accepted unchecked.
bool accepted(const PiiPattern& pattern, std::string_view matched) noexcept {
  if (!pattern.has_validator || !pattern.validator_type) return true;
  if (*pattern.validator_type == "us_ssn") return us_ssn_check(matched);
  if (*pattern.validator_type == "luhn") return luhn_check(matched);
  // No check is defined for the other validator names; their matches stand as found.
  return true;
}

// Copies every string, so the record outlives both the pattern table and the scanned text.
PiiMatch make_match(const PiiPattern& pattern, std::string_view text, const MatchRange& range) {
  return PiiMatch{
      .pattern_id = pattern.id,
      .pattern_name = pattern.name,
      .category = pattern.category,
      .matched_text = std::string(text.substr(range.start, range.end - range.start)),
      .country_code = pattern.country_code,
      .start = range.start,
      .end = range.end,
      .sensitivity = pattern.sensitivity,
  };
}

// One accepted match as its report object shows it, whether recorded or just found.
struct MatchFields {
  std::string_view pattern_id, pattern_name, category, matched_text, country_code;
  std::size_t start, end;
  std::uint8_t sensitivity;
};

MatchFields fields_of(const PiiMatch& match) noexcept {
  return {match.pattern_id,   match.pattern_name, match.category, match.matched_text,
          match.country_code, match.start,        match.end,      match.sensitivity};
}

// Views into `pattern` and `text` only, with nothing copied. It holds only while both live, and
// write uses it at once.
MatchFields fields_of(const PiiPattern& pattern, std::string_view text, const MatchRange& range) noexcept {
  return {pattern.id,           pattern.name, pattern.category, text.substr(range.start, range.end - range.start),
          pattern.country_code, range.start,  range.end,        pattern.sensitivity};
}

// Every accepted match, patterns in list order and ascending within one. A rejected match
// still ends the search it came from: the next one starts after it.
template <class OnAccepted>
void for_each_accepted(std::span<const PiiPattern> patterns, std::string_view text,
                       std::span<const std::string_view> filter, OnAccepted&& on_accepted) {
  // One match-data block is reused for every pattern in this scan. It is made per call, so scans
  // running on different threads share no match state.
  MatchScratch scratch;
  for (const PiiPattern& pattern : patterns) {
    if (!selected(pattern, filter)) continue;
    for_each_match(pattern.regex, text, scratch, [&](const MatchRange& range) {
      if (accepted(pattern, text.substr(range.start, range.end - range.start))) on_accepted(pattern, range);
    });
  }
}

// The writers below append to a std::string or to a ReportText alike.
template <class Out>
void append_decimal(Out& out, std::size_t value) {
  // Twenty characters hold the largest 64-bit value, 18446744073709551615.
  std::array<char, 20> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(std::string_view(digits.data(), result.ptr));
}

// Runs of characters that need no escape go out in one piece.
template <class Out>
void append_escaped(Out& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above, the parts of multibyte UTF-8 characters, pass through untouched.
    // Only control bytes, the quote and the backslash end a run.
    if (u >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0x0Fu]};
        out.append(std::string_view(escape, sizeof escape));
      }
    }
  }
  // The run after the last escaped character, or the whole text when nothing needed escaping.
  out.append(text.substr(run));
}

template <class Out>
void append_object(Out& out, const MatchFields& match) {
  // The field order is fixed here for both reports. sensitivity reaches append_decimal as a
  // size_t, so it is written as a number, not as a character.
  out.append("{\"pattern_id\":\"");
  append_escaped(out, match.pattern_id);
  out.append("\",\"pattern_name\":\"");
  append_escaped(out, match.pattern_name);
  out.append("\",\"category\":\"");
  append_escaped(out, match.category);
  out.append("\",\"matched_text\":\"");
  append_escaped(out, match.matched_text);
  out.append("\",\"start\":");
  append_decimal(out, match.start);
  out.append(",\"end\":");
  append_decimal(out, match.end);
  out.append(",\"sensitivity\":");
  append_decimal(out, match.sensitivity);
  out.append(",\"country_code\":\"");
  append_escaped(out, match.country_code);
  out.append("\"}");
}

// The array of the objects that each(write) hands to write, in that order.
template <class Out, class Each>
void append_array(Out& out, Each each) {
  out.append("[");
  bool first = true;
  // `first` puts commas between objects only. With no objects the result is "[]".
  each([&](const MatchFields& match) {
    if (!first) out.append(",");
    first = false;
    append_object(out, match);
  });
  out.append("]");
}

}  // namespace

// Empty pieces are passed over inside the loop. " US, ,GB," yields "US", then " " trims to empty
// and is skipped, then "GB". The final empty piece has no comma after it, so it sets done_ and
// gives nothing.
std::optional<std::string_view> CommaListIterator::next() noexcept {
  while (!done_) {
    const std::size_t comma = rest_.find(',');
    std::string_view piece = rest_.substr(0, comma);
    if (comma == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(comma + 1);
    }
    piece = trim_white_space(piece);
    if (!piece.empty()) return piece;
  }
  return std::nullopt;
}

// "18" read from the right: 8 stays 8, and 1 is doubled to 2. The sum is 10, so it passes. Because
// of count >= 2, a single digit never passes.
bool luhn_check(std::string_view matched) noexcept {
  unsigned sum = 0;
  std::size_t count = 0;
  for (auto it = matched.rbegin(); it != matched.rend(); ++it) {
    if (!is_ascii_digit(*it)) continue;
    const auto digit = static_cast<unsigned>(*it - '0');
    // Every second digit from the right is doubled, its two decimal digits added.
    const bool doubled = count % 2 == 1;
    // A doubled digit over 9 minus 9 is the sum of its two digits: 7 doubles to 14, and 14 minus 9
    // gives 5.
    sum += doubled ? (digit * 2 > 9 ? digit * 2 - 9 : digit * 2) : digit;
    ++count;
  }
  return count >= 2 && sum % kLuhnModulus == 0;
}

bool us_ssn_check(std::string_view matched) noexcept {
  std::array<unsigned, kSsnDigits> digits{};
  std::size_t count = 0;
  for (const char c : matched) {
    if (!is_ascii_digit(c)) continue;
    // A tenth digit rejects the match at once, before the array would overflow.
    if (count == kSsnDigits) return false;
    digits[count++] = static_cast<unsigned>(c - '0');
  }
  if (count != kSsnDigits) return false;
  // "123-45-6789" gives area 123, group 45 and serial 6789, and it is accepted. An area of 000,
  // 666 or 900 to 999, a group of 00 or a serial of 0000 is rejected.
  const unsigned area = digits[0] * 100 + digits[1] * 10 + digits[2];
  const unsigned group = digits[3] * 10 + digits[4];
  const unsigned serial = digits[5] * 1000 + digits[6] * 100 + digits[7] * 10 + digits[8];
  constexpr unsigned kLastArea = 899;
  constexpr unsigned kUnassignedArea = 666;
  return area >= 1 && area <= kLastArea && area != kUnassignedArea && group != 0 && serial != 0;
}

// Reserving the input length covers text that needs no escapes. Escapes grow the string past it.
std::string json_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

std::vector<PiiMatch> find_pii(std::span<const PiiPattern> patterns, std::string_view text,
                               std::span<const std::string_view> filter) {
  std::vector<PiiMatch> matches;
  for_each_accepted(patterns, text, filter, [&](const PiiPattern& pattern, const MatchRange& range) {
    matches.push_back(make_match(pattern, text, range));
  });
  return matches;
}

std::string pii_report_json(std::span<const PiiMatch> matches) {
  std::string json;
  append_array(json, [&](auto&& write) {
    for (const PiiMatch& match : matches) write(fields_of(match));
  });
  return json;
}

// A piece may span blocks. With 10 bytes of room left and a 25-byte piece, 10 bytes fill the last
// block, a new block is taken, and 15 bytes start it.
void TextBlocks::append(std::string_view piece) {
  while (!piece.empty()) {
    if (room_ == 0) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_bytes_));
      room_ = block_bytes_;
    }
    const std::size_t n = std::min(room_, piece.size());
    // block_bytes_ - room_ is how much of the last block is already filled.
    std::memcpy(blocks_.back().get() + (block_bytes_ - room_), piece.data(), n);
    room_ -= n;
    size_ += n;
    piece.remove_prefix(n);
  }
}

// Every block but the last is full, so taking min(left, block_bytes_) from each one writes exactly
// size_ bytes. The last block gives only its filled part.
void TextBlocks::copy_to(char* out) const noexcept {
  std::size_t left = size_;
  for (const auto& block : blocks_) {
    const std::size_t n = std::min(left, block_bytes_);
    std::memcpy(out, block.get(), n);
    out += n;
    left -= n;
  }
}

void TextBlocks::clear() noexcept {
  blocks_ = decltype(blocks_)();  // its list too, not only the blocks
  size_ = 0;
  room_ = 0;
}

void ReportText::append(std::string_view piece) {
  const bool was_held = held();
  // The sum saturates rather than wrapping. A wrapped length could drop back under keep_limit and
  // make the report look held again.
  length_ = piece.size() > SIZE_MAX - length_ ? SIZE_MAX : length_ + piece.size();
  // length_ only grows, so a report that has outgrown keep_limit stays outgrown, and from then on
  // each append only counts.
  if (!was_held) return;
  if (!held()) {
    held_.clear();  // outgrown: released, and only counted from here on
    return;
  }
  held_.append(piece);
}

bool ReportText::copy_to(std::span<std::uint8_t> out) const noexcept {
  // While the text is held, length_ equals held_.size(), so the size test covers every byte
  // copy_to writes.
  if (!held() || length_ > out.size()) return false;
  held_.copy_to(reinterpret_cast<char*>(out.data()));
  return true;
}

ReportText pii_report(std::span<const PiiPattern> patterns, std::string_view text,
                      std::span<const std::string_view> filter, std::size_t keep_limit) {
  // With keep_limit 2 and no matches, "[" and "]" make 2 bytes and the report stays held. With
  // keep_limit 0, the first "[" already outgrows it.
  ReportText report(keep_limit);
  append_array(report, [&](auto&& write) {
    for_each_accepted(patterns, text, filter, [&](const PiiPattern& pattern, const MatchRange& range) {
      write(fields_of(pattern, text, range));
    });
  });
  return report;
}

}  // namespace qv::pii
