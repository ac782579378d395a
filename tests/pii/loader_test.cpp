// The hand-written reader on small documents: string lookups, object extents, the members
// that are skipped or defaulted, the backslash rule and refused expressions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pii/patterns.hpp"
#include "pii/scan.hpp"

namespace qv::pii {
namespace {

// A pattern object with the given id and stored expression, then any further members.
std::string object(std::string_view id, std::string_view regex, std::string_view more = "") {
  std::string text = R"({"id": ")" + std::string(id) + R"(", "name": "n", "category": "c", "country_code": "us", )";
  text += R"("regex": ")" + std::string(regex) + "\"";
  if (!more.empty()) text += ", " + std::string(more);
  return text + "}";
}

std::string document(const std::vector<std::string>& objects) {
  std::string text = R"({"version": "1.0.0", "patterns": [)";
  for (std::size_t i = 0; i < objects.size(); ++i) text += (i ? ", " : "") + objects[i];
  return text + "]}";
}

// `text` alone in a heap block of exactly its size. A string literal or a std::string keeps
// a NUL after its last byte, inside its own storage, so a reader that looks one byte past
// the end goes unseen there; past this block the sanitizer build reports it. For every text
// that ends inside a string, an object or the array.
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view text) : bytes_(text.begin(), text.end()) {}
  operator std::string_view() const noexcept { return {bytes_.data(), bytes_.size()}; }

 private:
  std::vector<char> bytes_;
};

std::vector<std::string> ids(const std::vector<PiiPattern>& patterns) {
  std::vector<std::string> out;
  for (const PiiPattern& p : patterns) out.push_back(p.id);
  return out;
}

TEST(JsonStringField, FindsTheRawStringAfterTheKey) {
  struct Case {
    const char* object;
    std::optional<std::string_view> value;
  };
  const Case kCases[] = {
      {R"({"id": "us_ssn"})", "us_ssn"},
      {R"({"id":"a"})", "a"},
      {R"({"id": ""})", ""},
      {"{\"id\":\t\n \"a\"}", "a"},
      {"{\"id\": \xC2\xA0\xE3\x80\x80\"a\"}", "a"},         // U+00A0 and U+3000 are white space too
      {R"({"id": "a\"b\\"})", R"(a\"b\\)"},                 // escapes are left as they stand
      {R"({"id": "open)", "open"},                          // unterminated: runs to the end
      {R"({"name": "id", "other": "y", "id": "x"})", "y"},  // "id" as a value counts; the next colon follows
      {R"({"nested": {"id": "inner"}, "id": "outer"})", "inner"},
      {R"({"id": null})", std::nullopt},
      {R"({"id": 5})", std::nullopt},
      {R"({"id": true})", std::nullopt},
      {R"({"id": ["a"]})", std::nullopt},
      {R"({"id" "a"})", std::nullopt},  // no colon anywhere after the key
      {R"({"identity": "a"})", std::nullopt},
      {R"({"id":)", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.object);
    const ExactCopy object(c.object);
    EXPECT_EQ(json_string_field(object, "id"), c.value);
  }
}

TEST(LoadPiiPatterns, ReadsObjectsInOrderAndSkipsIncompleteOnes) {
  const std::string text = document({
      R"({"id": "a", "name": "n", "category": "c", "country_code": "us", "regex": "x\\d{2}"})",
      R"({"id": "no_regex", "name": "n", "category": "c", "country_code": "us"})",
      R"({"id": "null_regex", "name": "n", "category": "c", "country_code": "us", "regex": null})",
      R"({"id": "no_name", "category": "c", "country_code": "us", "regex": "x"})",
      R"({"id": "", "name": "braces {in} strings", "category": "c\"}", "country_code": "us", "regex": "y"})",
      R"({"id": "b", "name": "n", "category": "c", "country_code": "uk", "regex": "z"})",
  });
  const std::vector<PiiPattern> patterns = load_pii_patterns(text);
  EXPECT_EQ(ids(patterns), (std::vector<std::string>{"a", "", "b"}));
  ASSERT_EQ(patterns.size(), 3u);
  EXPECT_EQ(patterns[1].name, "braces {in} strings");
  EXPECT_EQ(patterns[1].category, R"(c\"})");
  EXPECT_EQ(patterns[2].country_code, "uk");
}

TEST(LoadPiiPatterns, FindsTheArrayByTheFirstQuotedKey) {
  const std::string one = object("x", "a");
  EXPECT_TRUE(load_pii_patterns(R"({"version": "1.0.0"})").empty());
  EXPECT_TRUE(load_pii_patterns(R"({"patterns": {}})").empty());  // no "[" after the key
  // Reading starts at the first "[" after the key and stops at the first "]" between objects.
  EXPECT_EQ(load_pii_patterns(R"({"patterns" : 1, "x": [)" + one + "], " + one + "]}").size(), 1u);
  EXPECT_EQ(load_pii_patterns(ExactCopy(R"("patterns"[junk, )" + one + " ; " + one)).size(), 2u);
  // An object left open runs to the end of the document and is still read.
  EXPECT_EQ(
      load_pii_patterns(
          ExactCopy(R"({"patterns": [{"id": "x", "name": "x", "category": "x", "country_code": "x", "regex": "a")"))
          .size(),
      1u);
}

TEST(LoadPiiPatterns, SensitivityIsALeadingDecimalUpTo255) {
  struct Case {
    const char* member;
    int sensitivity;
  };
  const Case kCases[] = {
      {R"("sensitivity": 7)", 7},   {R"("sensitivity": 255)", 255},
      {R"("sensitivity": 256)", 3}, {R"("sensitivity": 007)", 7},
      {R"("sensitivity": 4.5)", 4}, {R"("sensitivity": -1)", 3},
      {R"("sensitivity": "4")", 3}, {R"("sensitivity": null)", 3},
      {R"("sensitivity":   9)", 9}, {R"("sensitivity": 99999999999999999999)", 3},
      {R"("other": 1)", 3},         {R"("sensitivity": 0000000000000000000012)", 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.member);
    const auto patterns = load_pii_patterns(document({object("x", "a", c.member)}));
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(patterns[0].sensitivity, c.sensitivity);
  }
}

TEST(LoadPiiPatterns, ValidatorFlagAndName) {
  struct Case {
    const char* members;
    bool has_validator;
    std::optional<std::string> validator_type;
  };
  const Case kCases[] = {
      {R"("has_validator": true, "validator_type": "luhn")", true, "luhn"},
      {R"("has_validator": "true", "validator_type": null)", false, std::nullopt},
      {R"("has_validator": trueish, "validator_type": 5)", true, std::nullopt},
      {R"("has_validator": false, "validator_type": "")", false, ""},
      {R"("has_validator":true)", true, std::nullopt},
      {R"("validator_type": "us_ssn")", false, "us_ssn"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.members);
    const auto patterns = load_pii_patterns(document({object("x", "a", c.members)}));
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(patterns[0].has_validator, c.has_validator);
    EXPECT_EQ(patterns[0].validator_type, c.validator_type);
  }
}

// Whether the pattern made from the stored "regex" value matches all of `text`.
bool stored_expression_matches(std::string_view stored, std::string_view text) {
  const auto patterns = load_pii_patterns(document({object("x", stored)}));
  if (patterns.size() != 1) return false;
  const std::vector<PiiMatch> matches = find_pii(patterns, text, {});
  return matches.size() == 1 && matches[0].start == 0 && matches[0].end == text.size();
}

TEST(LoadPiiPatterns, DoubledBackslashesReachTheEngineSingle) {
  EXPECT_TRUE(stored_expression_matches(R"(\\b\\d{9}\\b)", "123456789"));
  // Three stored backslashes and d: an escaped backslash, then d.
  EXPECT_TRUE(stored_expression_matches(R"(\\\d)", R"(\d)"));
  // A backslash before anything else stays as it is: \. is an escaped dot.
  EXPECT_TRUE(stored_expression_matches(R"(a\.b)", "a.b"));
  EXPECT_FALSE(stored_expression_matches(R"(a\.b)", "axb"));
}

TEST(LoadPiiPatterns, LoneBackslashAtTheEndIsDropped) {
  // Only an unclosed string can end in one: the value then runs to the end of the text.
  const auto patterns = load_pii_patterns(
      ExactCopy(R"({"patterns": [{"id": "x", "name": "n", "category": "c", "country_code": "us", "regex": "ab\)"));
  ASSERT_EQ(patterns.size(), 1u);
  const std::vector<PiiMatch> matches = find_pii(patterns, "ab", {});
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].end, 2u);
}

TEST(LoadPiiPatterns, RefusedExpressionsAreSkippedSilently) {
  const std::string text = document({
      object("first", "a"),
      object("look_ahead", "a(?=b)"),
      object("unclosed", "(a"),
      object("possessive", "a++"),
      object("last", "b"),
  });
  ::testing::internal::CaptureStderr();
  const auto patterns = load_pii_patterns(text);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ids(patterns), (std::vector<std::string>{"first", "last"}));
}

}  // namespace
}  // namespace qv::pii
