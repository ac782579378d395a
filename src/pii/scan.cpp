#include "pii/scan.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "pii/unicode.hpp"

namespace qv::pii {

namespace {

constexpr std::size_t kSsnDigits = 9;
constexpr unsigned kLuhnModulus = 10;

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool selected(const PiiPattern& pattern, std::span<const std::string_view> filter) noexcept {
  return filter.empty() || std::ranges::find(filter, std::string_view(pattern.country_code)) != filter.end();
}

bool accepted(const PiiPattern& pattern, std::string_view matched) noexcept {
  if (!pattern.has_validator || !pattern.validator_type) return true;
  if (*pattern.validator_type == "us_ssn") return us_ssn_check(matched);
  if (*pattern.validator_type == "luhn") return luhn_check(matched);
  // No check is defined for the other validator names; their matches stand as found.
  return true;
}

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

void append_decimal(std::string& out, std::size_t value) {
  std::array<char, 20> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

void append_escaped(std::string& out, std::string_view text) { out += json_escape(text); }

}  // namespace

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

bool luhn_check(std::string_view matched) noexcept {
  unsigned sum = 0;
  std::size_t count = 0;
  for (auto it = matched.rbegin(); it != matched.rend(); ++it) {
    if (!is_ascii_digit(*it)) continue;
    const auto digit = static_cast<unsigned>(*it - '0');
    // Every second digit from the right is doubled, its two decimal digits added.
    const bool doubled = count % 2 == 1;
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
    if (count == kSsnDigits) return false;
    digits[count++] = static_cast<unsigned>(c - '0');
  }
  if (count != kSsnDigits) return false;
  const unsigned area = digits[0] * 100 + digits[1] * 10 + digits[2];
  const unsigned group = digits[3] * 10 + digits[4];
  const unsigned serial = digits[5] * 1000 + digits[6] * 100 + digits[7] * 10 + digits[8];
  constexpr unsigned kLastArea = 899;
  constexpr unsigned kUnassignedArea = 666;
  return area >= 1 && area <= kLastArea && area != kUnassignedArea && group != 0 && serial != 0;
}

std::string json_escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out.push_back(kHex[u >> 4]);
          out.push_back(kHex[u & 0x0Fu]);
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

std::vector<PiiMatch> find_pii(std::span<const PiiPattern> patterns, std::string_view text,
                               std::span<const std::string_view> filter) {
  std::vector<PiiMatch> matches;
  MatchScratch scratch;
  for (const PiiPattern& pattern : patterns) {
    if (!selected(pattern, filter)) continue;
    // A rejected match still ends the search it came from: the next one starts after it.
    for_each_match(pattern.regex, text, scratch, [&](const MatchRange& range) {
      if (accepted(pattern, text.substr(range.start, range.end - range.start)))
        matches.push_back(make_match(pattern, text, range));
    });
  }
  return matches;
}

std::string pii_report_json(std::span<const PiiMatch> matches) {
  std::string json = "[";
  for (const PiiMatch& match : matches) {
    if (json.size() > 1) json.push_back(',');
    json += "{\"pattern_id\":\"";
    append_escaped(json, match.pattern_id);
    json += "\",\"pattern_name\":\"";
    append_escaped(json, match.pattern_name);
    json += "\",\"category\":\"";
    append_escaped(json, match.category);
    json += "\",\"matched_text\":\"";
    append_escaped(json, match.matched_text);
    json += "\",\"start\":";
    append_decimal(json, match.start);
    json += ",\"end\":";
    append_decimal(json, match.end);
    json += ",\"sensitivity\":";
    append_decimal(json, match.sensitivity);
    json += ",\"country_code\":\"";
    append_escaped(json, match.country_code);
    json += "\"}";
  }
  json.push_back(']');
  return json;
}

}  // namespace qv::pii
