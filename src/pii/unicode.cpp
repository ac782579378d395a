#include "pii/unicode.hpp"

namespace qv::pii {

namespace {

// Decimal digits (General_Category Nd) of Unicode 14.0, the version of PCRE2 10.42's own
// tables, so that this class and the \p{Nd} inside the word class agree.
constexpr std::string_view kDecimalDigits =
    "0-9\\x{660}-\\x{669}\\x{6F0}-\\x{6F9}\\x{7C0}-\\x{7C9}\\x{966}-\\x{96F}\\x{9E6}-\\x{9EF}\\x{A66}-\\x{A6F}"
    "\\x{AE6}-\\x{AEF}\\x{B66}-\\x{B6F}\\x{BE6}-\\x{BEF}\\x{C66}-\\x{C6F}\\x{CE6}-\\x{CEF}\\x{D66}-\\x{D6F}"
    "\\x{DE6}-\\x{DEF}\\x{E50}-\\x{E59}\\x{ED0}-\\x{ED9}\\x{F20}-\\x{F29}\\x{1040}-\\x{1049}"
    "\\x{1090}-\\x{1099}\\x{17E0}-\\x{17E9}\\x{1810}-\\x{1819}\\x{1946}-\\x{194F}\\x{19D0}-\\x{19D9}"
    "\\x{1A80}-\\x{1A89}\\x{1A90}-\\x{1A99}\\x{1B50}-\\x{1B59}\\x{1BB0}-\\x{1BB9}\\x{1C40}-\\x{1C49}"
    "\\x{1C50}-\\x{1C59}\\x{A620}-\\x{A629}\\x{A8D0}-\\x{A8D9}\\x{A900}-\\x{A909}\\x{A9D0}-\\x{A9D9}"
    "\\x{A9F0}-\\x{A9F9}\\x{AA50}-\\x{AA59}\\x{ABF0}-\\x{ABF9}\\x{FF10}-\\x{FF19}\\x{104A0}-\\x{104A9}"
    "\\x{10D30}-\\x{10D39}\\x{11066}-\\x{1106F}\\x{110F0}-\\x{110F9}\\x{11136}-\\x{1113F}\\x{111D0}-\\x{111D9}"
    "\\x{112F0}-\\x{112F9}\\x{11450}-\\x{11459}\\x{114D0}-\\x{114D9}\\x{11650}-\\x{11659}\\x{116C0}-\\x{116C9}"
    "\\x{11730}-\\x{11739}\\x{118E0}-\\x{118E9}\\x{11950}-\\x{11959}\\x{11C50}-\\x{11C59}\\x{11D50}-\\x{11D59}"
    "\\x{11DA0}-\\x{11DA9}\\x{16A60}-\\x{16A69}\\x{16AC0}-\\x{16AC9}\\x{16B50}-\\x{16B59}\\x{1D7CE}-\\x{1D7FF}"
    "\\x{1E140}-\\x{1E149}\\x{1E2F0}-\\x{1E2F9}\\x{1E950}-\\x{1E959}\\x{1FBF0}-\\x{1FBF9}";

// White_Space. PCRE2's own \s adds U+180E, which stopped being white space in Unicode 6.3.
constexpr std::string_view kWhiteSpace =
    "\\t-\\r\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}";

// Word characters as Unicode Technical Standard #18 defines them. PCRE2's own \w differs on
// thousands of code points. The ASCII part is spelled out so that PCRE2 answers it from the
// class bitmap without a property lookup.
constexpr std::string_view kWordCharacters = "0-9A-Z_a-z\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}";

constexpr bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

constexpr bool is_continuation(unsigned char b) noexcept { return (b & 0xC0u) == 0x80u; }

// Byte length of the white-space character that `text` starts with, 0 if it starts with
// anything else. Every white-space character is one to three bytes long.
std::size_t white_space_at(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
  if ((b0 & 0xE0u) == 0xC0u && text.size() >= 2) {
    const auto b1 = static_cast<unsigned char>(text[1]);
    if (!is_continuation(b1)) return 0;
    const char32_t c = (char32_t{b0 & 0x1Fu} << 6) | (b1 & 0x3Fu);
    return c >= 0x80 && is_white_space(c) ? 2 : 0;
  }
  if ((b0 & 0xF0u) == 0xE0u && text.size() >= 3) {
    const auto b1 = static_cast<unsigned char>(text[1]);
    const auto b2 = static_cast<unsigned char>(text[2]);
    if (!is_continuation(b1) || !is_continuation(b2)) return 0;
    const char32_t c = (char32_t{b0 & 0x0Fu} << 12) | (char32_t{b1 & 0x3Fu} << 6) | (b2 & 0x3Fu);
    return c >= 0x800 && is_white_space(c) ? 3 : 0;
  }
  return 0;
}

}  // namespace

std::string_view decimal_digit_class_body() { return kDecimalDigits; }
std::string_view white_space_class_body() { return kWhiteSpace; }
std::string_view word_class_body() { return kWordCharacters; }

std::size_t leading_white_space(std::string_view text) noexcept {
  std::size_t total = 0;
  while (const std::size_t n = white_space_at(text.substr(total))) total += n;
  return total;
}

std::size_t trailing_white_space(std::string_view text) noexcept {
  std::size_t total = 0;
  for (;;) {
    const std::string_view rest = text.substr(0, text.size() - total);
    // A lead byte never continues another character, so a whole character found at the
    // end of `rest` starts on a character boundary.
    std::size_t found = 0;
    for (std::size_t length = 1; length <= 3 && length <= rest.size() && found == 0; ++length) {
      if (white_space_at(rest.substr(rest.size() - length)) == length) found = length;
    }
    if (found == 0) return total;
    total += found;
  }
}

}  // namespace qv::pii
