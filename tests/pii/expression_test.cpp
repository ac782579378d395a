// The expression dialect on PCRE2: the Unicode meanings of \d, \s and \b, the syntax that
// is refused, and the rewrites that must not change what matches.
#include "pii/expression.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pii/regex.hpp"
#include "utils/fault.hpp"

namespace qv::pii {
namespace {

struct Range {
  std::size_t start, end;
  bool operator==(const Range&) const = default;
};

std::vector<Range> all_matches(std::string_view expression, std::string_view text) {
  const std::optional<CompiledRegex> regex = CompiledRegex::compile(expression);
  EXPECT_TRUE(regex) << expression;
  std::vector<Range> ranges;
  if (!regex) return ranges;
  MatchScratch scratch;
  for_each_match(*regex, text, scratch, [&](const MatchRange& m) { ranges.push_back({m.start, m.end}); });
  return ranges;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool matches_whole(std::string_view expression, std::string_view text) {
  return all_matches(expression, text) == std::vector<Range>{{0, text.size()}};
}

TEST(Expression, DigitAndSpaceFollowUnicode) {
  struct Case {
    char32_t c;
    bool digit, space;
  };
  const Case kCases[] = {
      {U'7', true, false},    {0x0663, true, false},   // Arabic-Indic three
      {0x0966, true, false},  {0xFF19, true, false},   // Devanagari zero, fullwidth nine
      {0x1D7CE, true, false}, {0x00B2, false, false},  // mathematical bold zero; superscript two (No)
      {0x2460, false, false}, {0x2167, false, false},  // circled one (No); Roman numeral eight (Nl)
      {U' ', false, true},    {U'\t', false, true},
      {U'\v', false, true},   {0x0085, false, true},
      {0x00A0, false, true},  {0x1680, false, true},
      {0x2007, false, true},  {0x2028, false, true},
      {0x202F, false, true},  {0x205F, false, true},
      {0x3000, false, true},  {0x180E, false, false},  // Mongolian vowel separator: no longer white space
      {0x200B, false, false},                          // zero width space: a format character
      {0xFEFF, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
    const std::string text = utf8(c.c);
    EXPECT_EQ(matches_whole(R"(\d)", text), c.digit);
    EXPECT_EQ(matches_whole(R"([\d])", text), c.digit);
    EXPECT_EQ(matches_whole(R"(\s)", text), c.space);
    EXPECT_EQ(matches_whole(R"([-\s])", text), c.space);
    EXPECT_EQ(matches_whole(R"(\D)", text), !c.digit);
    EXPECT_EQ(matches_whole(R"(\S)", text), !c.space);
  }
}

// The class text is checked against PCRE2's own tables over every code point: the digits
// against Nd, the white space against the White_Space property.
TEST(Expression, ClassesAgreeWithTheEngineTablesEverywhere) {
  const auto own_digit = CompiledRegex::compile(R"(\A\d\z)");
  const auto own_space = CompiledRegex::compile(R"(\A\s\z)");
  const auto nd = CompiledRegex::compile(R"(\A\p{Nd}\z)");
  const auto white_space = CompiledRegex::compile(R"(\A\p{White_Space}\z)");
  ASSERT_TRUE(own_digit && own_space && nd && white_space);
  MatchScratch scratch;
  std::size_t digits = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = utf8(c);
    const bool digit = scratch.find(*own_digit, text, 0).has_value();
    ASSERT_EQ(digit, scratch.find(*nd, text, 0).has_value()) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(scratch.find(*own_space, text, 0).has_value(), scratch.find(*white_space, text, 0).has_value())
        << std::hex << static_cast<unsigned>(c);
    digits += digit;
  }
  EXPECT_EQ(digits, 660u);  // Unicode 14.0
}

TEST(Expression, WordBoundaryUsesTheUnicodeWordCharacters) {
  const std::string e_acute = "e\xCC\x81";  // e + combining acute accent
  const std::string zwj = "\xE2\x80\x8D";   // zero width joiner: Join_Control
  const std::string tie = "\xE2\x80\xBF";   // undertie: connector punctuation
  const std::string two = "\xC2\xB2";       // superscript two: a number, not a word character
  const std::string arabic_one = "\xD9\xA1";
  struct Case {
    std::string expression, text;
    std::vector<Range> expected;
  };
  const Case kCases[] = {
      {R"(\bab\b)", "ab", {{0, 2}}},
      {R"(\bab\b)", "ab" + e_acute, {}},  // a mark continues the word
      {R"(\bab\b)", "ab" + zwj, {}},
      {R"(\bab\b)", "ab" + tie, {}},
      {R"(\bab\b)", "ab" + two, {{0, 2}}},  // PCRE2's own \w would say otherwise
      {R"(\b\d\b)", arabic_one + "x", {}},
      {R"(\b\d\b)", "x" + two + "1" + two, {{3, 4}}},
      {R"(\b-)", "a-", {{1, 2}}},  // a boundary before a non-word character
      {R"(\b-)", " -", {}},
      {R"(-\b)", "-a", {{0, 1}}},
      {R"(\w+)", "a" + e_acute + two + zwj, {{0, 4}, {6, 9}}},
      {R"([\w]+)", tie + two, {{0, 3}}},
      {R"(\W)", two + "a", {{0, 2}}},
      {R"(\bx|\by)", "axy y", {{4, 5}}},
      {R"(a\B)", "ab a", {{0, 1}}},
      // An optional neighbour says nothing of the character next to the boundary.
      {R"(-\d?\b)", "-x", {{0, 1}}},
      {R"(\b\d?-)", "a-", {{1, 2}}},
      {R"(\b(?:\+1)?\d)", "+15 a+15", {{1, 2}, {5, 8}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression + " on " + c.text);
    EXPECT_EQ(all_matches(c.expression, c.text), c.expected);
  }
}

TEST(Expression, RefusesSyntaxOutsideTheDialect) {
  using enum ExpressionRefusal;
  struct Case {
    const char* expression;
    ExpressionRefusal why;
  };
  const Case kCases[] = {
      {"a(?=b)", look_around},
      {"a(?!b)", look_around},
      {"(?<=a)b", look_around},
      {"(?<!a)b", look_around},
      {R"((a)\1)", back_reference},
      {R"((?P<n>a)(?P=n))", back_reference},
      {R"((?<n>a)\k<n>)", back_reference},
      {R"((a)\g1)", back_reference},
      {"(?>a+)b", atomic_group},
      {"a++", possessive_quantifier},
      {"a*+", possessive_quantifier},
      {"a?+", possessive_quantifier},
      {"a{2,3}+", possessive_quantifier},
      {"a(*SKIP)b", backtracking_verb},
      {"(*UTF)a", backtracking_verb},
      {"(*FAIL)", backtracking_verb},
      {R"(a\Kb)", unsupported_syntax},
      {R"(\Qa\E)", unsupported_syntax},
      {"[[:alpha:]]", unsupported_syntax},
      {"(?x)a b", unsupported_syntax},
      {"(?#note)a", unsupported_syntax},
      {"(?|(a)|(b))", unsupported_syntax},
      {"(a)(?1)", unsupported_syntax},
      {R"(\h)", unsupported_syntax},
      {R"([\b])", unsupported_syntax},
      {R"([\S])", unsupported_syntax},
      {"a{2", unsupported_syntax},
      {"[a&&b]", unsupported_syntax},
      {"a)", unsupported_syntax},
      {"*a", unsupported_syntax},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression);
    const auto result = translate_expression(c.expression);
    ASSERT_TRUE(std::holds_alternative<ExpressionRefusal>(result));
    EXPECT_EQ(std::get<ExpressionRefusal>(result), c.why);
  }
}

// The check reads the syntax as written, so look-alikes that are plain characters pass.
TEST(Expression, LookAlikesOfRefusedSyntaxAreAccepted) {
  EXPECT_TRUE(matches_whole(R"([(?=])", "("));
  EXPECT_TRUE(matches_whole(R"(\(?=)", "(="));
  EXPECT_TRUE(matches_whole(R"(a\+\+)", "a++"));
  EXPECT_TRUE(matches_whole(R"([*+]+)", "*+"));
  EXPECT_TRUE(matches_whole(R"(\d{2}[+])", "12+"));
  EXPECT_TRUE(matches_whole(R"((?P<n>x)(?:y)+?)", "xy"));
}

TEST(Expression, NestingLimit) {
  auto nested = [](std::size_t depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
  EXPECT_TRUE(matches_whole(nested(MAX_EXPRESSION_NESTING) + R"(\b)", "a"));
  EXPECT_EQ(std::get<ExpressionRefusal>(translate_expression(nested(MAX_EXPRESSION_NESTING + 1))),
            ExpressionRefusal::nesting_too_deep);
}

TEST(Expression, LeadingRunRewriteKeepsTheMatches) {
  struct Case {
    const char* expression;
    std::string text;
    std::vector<Range> expected;
  };
  const Case kCases[] = {
      // A failed run skips past itself, and the search goes on after it.
      {"[a-z.]+@b", "a.a.a@c x.y@b", {{8, 13}}},
      {R"(\b[a-z]+@[a-z]+\.[a-z]{2,}\b)", "x@y z@w.io", {{4, 10}}},
      // The character after the run is inside the class: the run must still give back.
      {"[a-z@]+@b", "a@a@b", {{0, 5}}},
      {R"([\d]+5)", "12345", {{0, 5}}},
      // Only a leading run of a single branch is rewritten: a skip would pass over the
      // other branches at the later starts.
      {"[a-z]+@|b", "ab", {{1, 2}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.text);
    EXPECT_EQ(all_matches(c.expression, c.text), c.expected);
  }
}

TEST(Expression, EmptyMatchesAdvanceByOneCharacter) {
  // After an empty match the search moves on one character (not one byte); an empty match
  // where the previous match ended is passed over.
  EXPECT_EQ(all_matches(R"(\d*)", "a1"), (std::vector<Range>{{0, 0}, {1, 2}}));
  EXPECT_EQ(all_matches(R"(\d*)",
                        "\xC3\xA9"
                        "1x"),
            (std::vector<Range>{{0, 0}, {2, 3}, {4, 4}}));
  EXPECT_EQ(all_matches("", ""), (std::vector<Range>{{0, 0}}));
}

// A search the engine gives up on (here a group repeated far past the JIT's stack) is a
// fault, never a shorter list of matches. The built-in expressions repeat no group more
// than three times.
TEST(Expression, SearchErrorIsAFault) {
  const std::optional<CompiledRegex> regex = CompiledRegex::compile("(?:ab|a)*c");
  ASSERT_TRUE(regex);
  if (!regex->jit_compiled()) GTEST_SKIP() << "PCRE2's JIT is not available here";
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "ab";
  text += "c";
  MatchScratch scratch;
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(scratch.find(*regex, text, 0), Fault);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("PII pattern search failed"), std::string::npos);
}

}  // namespace
}  // namespace qv::pii
