// From the pattern table's regular-expression dialect to PCRE2.
//
// The table's expressions mean \d, \s and \b in the Unicode sense (decimal digits, the
// White_Space property, boundaries between word characters of Unicode Technical Standard
// #18 and anything else), and the dialect has no look-around, back-references, atomic
// groups, possessive quantifiers or backtracking verbs. PCRE2 has all of those and gives
// \d, \s, \w, \b meanings of its own, so each expression is checked as written and then
// rewritten with explicit classes before PCRE2 sees it. Syntax PCRE2 would read
// differently is refused rather than passed on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace qv::pii {

enum class ExpressionRefusal {
  look_around,
  back_reference,
  atomic_group,
  possessive_quantifier,
  backtracking_verb,
  nesting_too_deep,
  // Anything else the dialect lacks, or reads differently from PCRE2.
  unsupported_syntax,
};

// Groups may nest this deep in a written expression.
inline constexpr std::size_t MAX_EXPRESSION_NESTING = 250;

// The PCRE2 text for a written expression, or why it is refused. Besides the class
// rewrites, a leading run that must be followed by a character it cannot contain
// (the local part of an e-mail address before "@") is made possessive and followed by
// (*SKIP): every start inside such a run reaches the same end, so a failure from one
// start is a failure from all of them, and the search stays linear in the text.
std::variant<std::string, ExpressionRefusal> translate_expression(std::string_view written);

}  // namespace qv::pii
