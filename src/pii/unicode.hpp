// The Unicode character sets of the scanner: decimal digits, white space and word
// characters, as PCRE2 class text, plus the white-space trimming the loader and the
// country filter share.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv::pii {

// Class bodies (the text between "[" and "]") for splicing into a bracket expression.
// Digits (Nd) are spelled as explicit ranges rather than \p{Nd}: PCRE2 builds its
// start-byte map only for classes without property tests.
std::string_view decimal_digit_class_body();
std::string_view white_space_class_body();
std::string_view word_class_body();

// Byte length of the white space (the White_Space property) at the start or the end of
// `text`. A character cut off at the edge of `text` is not white space.
std::size_t leading_white_space(std::string_view text) noexcept;
std::size_t trailing_white_space(std::string_view text) noexcept;

inline std::string_view trim_white_space(std::string_view text) noexcept {
  text.remove_prefix(leading_white_space(text));
  text.remove_suffix(trailing_white_space(text));
  return text;
}

}  // namespace qv::pii
