// The pieces of the report: the filter splitter, the two validators, which matches they
// judge, and the JSON escaping.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pii/scan.hpp"

namespace qv::pii {
namespace {

std::vector<std::string_view> items(std::string_view text) {
  std::vector<std::string_view> out;
  auto list = split_comma_list(text);
  while (const auto item = list.next()) out.push_back(*item);
  return out;
}

TEST(SplitCommaList, TrimsAndDropsEmptyPieces) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(items("us"), V{"us"});
  EXPECT_EQ(items(" us ,, uk "), (V{"us", "uk"}));
  EXPECT_EQ(items(",us,"), V{"us"});
  EXPECT_EQ(items(" , ,,"), V{});
  EXPECT_EQ(items(""), V{});
  EXPECT_EQ(items("u s,uk,uk"), (V{"u s", "uk", "uk"}));
  // Unicode white space at both ends (U+0085, U+2000, U+3000), but not U+200B or U+180E.
  EXPECT_EQ(items("\xC2\x85"
                  "us\xE2\x80\x80,\xE3\x80\x80"
                  "uk"),
            (V{"us", "uk"}));
  EXPECT_EQ(items("\xE2\x80\x8Bus\xE1\xA0\x8E"), V{"\xE2\x80\x8Bus\xE1\xA0\x8E"});
}

TEST(Validators, LuhnOverAsciiDigitsOnly) {
  struct Case {
    std::string_view text;
    bool accepted;
  };
  const Case kCases[] = {
      {"4000-1234-5678-9017", true},
      {"4000-1234-5678-9010", false},
      {"79927398713", true},
      {"79927398710", false},
      {"00", true},
      {"0", false},
      {"", false},
      {"18", true},
      {"4 5", false},
      {"5\xD9\xA5", false},  // the Arabic-Indic five is passed over: one digit left
      {"0\xD9\xA1"
       "0",
       true},  // ...and here two zeros remain
  };
  for (const Case& c : kCases) EXPECT_EQ(luhn_check(c.text), c.accepted) << c.text;
}

TEST(Validators, SocialSecurityNumberRanges) {
  struct Case {
    std::string_view text;
    bool accepted;
  };
  const Case kCases[] = {
      {"123-45-6789", true},
      {"001 01 0001", true},
      {"899-99-9999", true},
      {"123\t45\t6789", true},
      {"000-12-3456", false},
      {"666-12-3456", false},
      {"900-12-3456", false},
      {"999-12-3456", false},
      {"123-00-4567", false},
      {"123-45-0000", false},
      {"12-345-678", false},
      {"1234-56-7890", false},
      {"\xD9\xA1\xD9\xA2\xD9\xA3"
       "456789",
       false},  // six ASCII digits
  };
  for (const Case& c : kCases) EXPECT_EQ(us_ssn_check(c.text), c.accepted) << c.text;
}

TEST(Validators, OnlyTheFlagAndAKnownNameTogetherApplyACheck) {
  // One document pattern per way of naming a validator, all matching the same failing
  // card number; the ones that apply no check report it.
  const char* const kVariants[][3] = {
      {"checked", "true", R"("luhn")"},    {"flag_off", "false", R"("luhn")"},   {"no_name", "true", "null"},
      {"other_case", "true", R"("LUHN")"}, {"unchecked", "true", R"("us_ein")"}, {"ssn_check", "true", R"("us_ssn")"},
  };
  std::string document = R"({"patterns": [)";
  for (const auto& v : kVariants) {
    document += std::string(R"({"id": ")") + v[0] + R"(", "name": "n", "category": "c", "country_code": "us", )" +
                R"("regex": "\\d{4}-\\d{4}", "has_validator": )" + v[1] + R"(, "validator_type": )" + v[2] + "},";
  }
  document += "]}";
  const std::vector<PiiPattern> patterns = load_pii_patterns(document);
  ASSERT_EQ(patterns.size(), std::size(kVariants));
  std::vector<std::string> reported;
  for (const PiiMatch& m : find_pii(patterns, "1234-5678", {})) reported.push_back(m.pattern_id);
  EXPECT_EQ(reported, (std::vector<std::string>{"flag_off", "no_name", "other_case", "unchecked"}));
}

TEST(JsonEscape, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string_view text, escaped;
  };
  const Case kCases[] = {
      {"plain", "plain"},
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"\n\r\t", R"(\n\r\t)"},
      {std::string_view("\0", 1), R"(\u0000)"},
      {"\b\v\f", R"(\u0008\u000b\u000c)"},
      {"\x1F\x7F/", "\\u001f\x7F/"},
      {"\xE2\x80\xA8\xE2\x80\xA9\xC3\xA9", "\xE2\x80\xA8\xE2\x80\xA9\xC3\xA9"},  // left as UTF-8
  };
  for (const Case& c : kCases) EXPECT_EQ(json_escape(c.text), c.escaped) << testing::PrintToString(std::string(c.text));
}

TEST(PiiReport, FieldOrderAndNumbers) {
  const PiiMatch match{"id\"", "name", "cat", "a\tb", "cc", 0, 1234567, 255};
  EXPECT_EQ(pii_report_json(std::vector<PiiMatch>{match, match}),
            R"([{"pattern_id":"id\"","pattern_name":"name","category":"cat","matched_text":"a\tb","start":0,)"
            R"("end":1234567,"sensitivity":255,"country_code":"cc"},)"
            R"({"pattern_id":"id\"","pattern_name":"name","category":"cat","matched_text":"a\tb","start":0,)"
            R"("end":1234567,"sensitivity":255,"country_code":"cc"}])");
  EXPECT_EQ(pii_report_json({}), "[]");
}

// The whole text of a report that is held, through the copy the export makes.
std::optional<std::string> held_text(const ReportText& report) {
  if (!report.held()) return std::nullopt;
  std::vector<std::uint8_t> out(report.length());
  if (!report.copy_to(out)) return std::nullopt;
  return std::string(out.begin(), out.end());
}

// The report as the scan writes it: byte for byte the report of the recorded matches, held
// exactly while it fits its limit, and its length counted in full past the limit. The long
// text's report spans several blocks, cut wherever its pieces fall.
TEST(PiiReport, HeldWhileItFitsThenOnlyCounted) {
  std::string many;
  while (many.size() < 2000) many += "123456789 ";
  const std::string_view texts[] = {"Card 4000-1234-5678-9017, SSN 123\t45\t6789, \"jo.doe@example.org\" 123456789",
                                    many};
  for (const std::string_view text : texts) {
    const std::string full = pii_report_json(find_pii(pii_patterns(), text, {}));
    const std::size_t n = full.size();
    ASSERT_GT(n, 1000u);
    constexpr std::size_t kBlock = REPORT_BLOCK_BYTES;
    const std::size_t limits[] = {0, 1, 2, n / 2, n - 1, n, n + 1, kBlock, 2 * kBlock, SIZE_MAX};
    for (const std::size_t limit : limits) {
      SCOPED_TRACE(testing::Message() << n << "-byte report, limit " << limit);
      const ReportText report = pii_report(pii_patterns(), text, {}, limit);
      EXPECT_EQ(report.length(), n);
      if (limit >= n) {
        EXPECT_EQ(held_text(report), full);
        EXPECT_LT(report.held_bytes(), n + kBlock);
      } else {
        EXPECT_FALSE(report.held());
        EXPECT_EQ(report.held_bytes(), 0u);
      }
    }
  }
  const std::vector<std::string_view> uk = {"uk"};
  EXPECT_EQ(held_text(pii_report(pii_patterns(), texts[0], uk, SIZE_MAX)),
            pii_report_json(find_pii(pii_patterns(), texts[0], uk)));
}

// The blocks at their edges, with blocks of 4 bytes: pieces that end on an edge, straddle one
// or span several, empty pieces at an edge, and a limit on an edge. Storage is taken only for
// bytes held, a block at a time, and released in full once the text outgrows its limit.
TEST(ReportText, PiecesAcrossBlockEdges) {
  constexpr std::size_t kBlock = 4;
  struct Case {
    const char* name;
    std::vector<std::string_view> pieces;
    std::size_t limit;
  };
  const Case kCases[] = {
      {"nothing", {}, 0},
      {"empty pieces", {"", ""}, 0},
      {"an empty report", {"[", "]"}, 2},
      {"one block filled", {"ab", "cd"}, 4},
      {"one block filled, an empty piece after it", {"abcd", ""}, 4},
      {"straddling", {"abc", "def", "gh", "ijklm"}, 13},
      {"one piece over three blocks", {"a", "bcdefghijkl"}, 12},
      {"a limit on an edge, reached", {"abcde", "fgh"}, 8},
      {"a limit on an edge, passed by a byte", {"abcde", "fgh", "i"}, 8},
      {"a limit on an edge, passed in a straddling piece", {"abcdef", "ghij"}, 8},
      {"passed, then more", {"abc", "de", "fghijk", "l"}, 3},
      {"a limit mid-block, passed", {"ab", "cdefg"}, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ReportText report(c.limit, kBlock);
    std::string whole;
    for (const std::string_view piece : c.pieces) {
      report.append(piece);
      whole += piece;
      // A block only for bytes held: the held bytes rounded up to whole blocks, or nothing.
      const std::size_t held = whole.size() <= c.limit ? whole.size() : 0;
      EXPECT_EQ(report.held_bytes(), (held + kBlock - 1) / kBlock * kBlock) << whole;
    }
    EXPECT_EQ(report.length(), whole.size());
    EXPECT_EQ(held_text(report), whole.size() <= c.limit ? std::optional(whole) : std::nullopt);
  }
}

TEST(ReportText, CopiesOnlyWhenTheWholeTextFits) {
  ReportText report(SIZE_MAX, 4);
  report.append("abcdefghij");
  std::vector<std::uint8_t> out(11, '.');
  EXPECT_FALSE(report.copy_to(std::span(out).first(9)));
  EXPECT_EQ(std::string(out.begin(), out.end()), "...........");
  EXPECT_TRUE(report.copy_to(out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcdefghij.");  // nothing written after the text
}

}  // namespace
}  // namespace qv::pii
