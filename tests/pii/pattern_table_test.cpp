// The built-in pattern table: its exact text and layout, its 32 patterns, and the records
// the loader makes of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "pii/patterns.hpp"
#include "support/json.hpp"

namespace qv::pii {
namespace {

using test::Json;

// The expected record for each built-in pattern, in table order, checked both against the parsed
// table text and against the records the loader builds from it.
struct Row {
  const char* id;
  const char* name;
  const char* category;
  const char* country_code;
  // Compared with the member read as an integer and with the loaded record's sensitivity.
  int sensitivity;
  bool has_validator;
  const char* validator_type;  // nullptr: null
  const char* expression;      // as the engine receives it
};

// clang-format off
const Row kTable[] = {
    {"us_ssn", "US Social Security Number", "national_id", "us", 5, true, "us_ssn", R"(\b\d{3}[-\s]?\d{2}[-\s]?\d{4}\b)"},
    {"us_ein", "US Employer Identification Number", "tax_id", "us", 4, true, "us_ein", R"(\b\d{2}[-\s]?\d{7}\b)"},
    {"us_drivers_license", "US Driver's License", "identity_document", "us", 4, false, nullptr, R"(\b[A-Z]{1,2}\d{5,8}\b)"},
    {"us_passport", "US Passport Number", "travel_document", "us", 4, false, nullptr, R"(\b[A-Z]{1,2}\d{6,9}\b)"},
    {"us_credit_card", "Credit Card Number", "financial", "us", 5, true, "luhn", R"(\b(?:\d{4}[-\s]?){3}\d{4}\b)"},
    {"us_bank_account", "US Bank Account Number", "financial", "us", 5, false, nullptr, R"(\b\d{8,17}\b)"},
    {"us_routing_number", "US Bank Routing Number", "financial", "us", 4, false, nullptr, R"(\b\d{9}\b)"},
    {"us_email", "Email Address", "contact", "us", 3, false, nullptr, R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b)"},
    {"us_phone", "US Phone Number", "contact", "us", 3, false, nullptr, R"(\b(?:\+1\s?)?(?:\(\d{3}\)|\d{3})[-\s]?\d{3}[-\s]?\d{4}\b)"},
    {"us_zip_code", "US ZIP Code", "location", "us", 2, false, nullptr, R"(\b\d{5}(?:-\d{4})?\b)"},
    {"us_vin", "Vehicle Identification Number", "vehicle", "us", 3, false, nullptr, R"(\b[A-HJ-NPR-Z0-9]{17}\b)"},
    {"us_medicare_old", "Medicare Number (Old Format)", "health_id", "us", 5, false, nullptr, R"(\b\d{3}[-\s]?\d{2}[-\s]?\d{4}[A-Z]\b)"},
    {"us_medicare_new", "Medicare Beneficiary Identifier", "health_id", "us", 5, false, nullptr, R"(\b[1-9][A-C][A-HJ-NP-Z0-9]{2}[-\s]?[A-HJ-NP-Z0-9]{2}[-\s]?[A-HJ-NP-Z0-9]{4}\b)"},
    {"uk_ni_number", "UK National Insurance Number", "national_id", "uk", 5, true, "uk_ni", R"(\b[A-CEGHJ-PR-TW-Z][A-CEGHJ-NPR-TW-Z]\s?\d{2}\s?\d{2}\s?\d{2}\s?[A-D]\b)"},
    {"uk_nhs_number", "UK NHS Number", "health_id", "uk", 5, true, "nhs_mod11", R"(\b\d{3}\s?\d{3}\s?\d{4}\b)"},
    {"uk_passport", "UK Passport Number", "travel_document", "uk", 4, false, nullptr, R"(\b\d{9}\b)"},
    {"uk_driving_license", "UK Driving License", "identity_document", "uk", 4, false, nullptr, R"(\b[A-Z]{5}\d{6}[A-Z]{2}\d[A-Z]{2}\b)"},
    {"uk_bank_account", "UK Bank Account", "financial", "uk", 5, false, nullptr, R"(\b\d{2}[-\s]?\d{2}[-\s]?\d{2}\s+\d{8}\b)"},
    {"uk_credit_card", "Credit Card Number", "financial", "uk", 5, true, "luhn", R"(\b(?:\d{4}[-\s]?){3}\d{4}\b)"},
    {"uk_email", "Email Address", "contact", "uk", 3, false, nullptr, R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b)"},
    {"uk_phone", "UK Phone Number", "contact", "uk", 3, false, nullptr, R"(\b(?:\+44\s?|0)(?:\d{2}\s?\d{4}\s?\d{4}|\d{3}\s?\d{3}\s?\d{4})\b)"},
    {"uk_postcode", "UK Postcode", "location", "uk", 2, false, nullptr, R"(\b[A-Z]{1,2}\d[A-Z\d]?\s?\d[A-Z]{2}\b)"},
    {"uk_vehicle_registration", "UK Vehicle Registration", "vehicle", "uk", 3, false, nullptr, R"(\b[A-Z]{2}\d{2}\s?[A-Z]{3}\b)"},
    {"ae_emirates_id", "UAE Emirates ID", "national_id", "ae", 5, true, "luhn", R"(\b784[-\s]?\d{4}[-\s]?\d{7}[-\s]?\d\b)"},
    {"ae_tax_registration", "UAE Tax Registration Number", "tax_id", "ae", 4, false, nullptr, R"(\b\d{15}\b)"},
    {"ae_phone", "UAE Phone Number", "contact", "ae", 3, false, nullptr, R"(\b(?:\+971|00971|971)?\s?(?:50|52|54|55|56|58|2|3|4|6|7|9)\s?\d{3}\s?\d{4}\b)"},
    {"ae_email", "Email Address", "contact", "ae", 3, false, nullptr, R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b)"},
    {"ae_credit_card", "Credit Card Number", "financial", "ae", 5, true, "luhn", R"(\b(?:\d{4}[-\s]?){3}\d{4}\b)"},
    {"ae_iban", "UAE IBAN", "financial", "ae", 5, false, nullptr, R"(\bAE\d{21}\b)"},
    {"ae_passport", "UAE Passport Number", "travel_document", "ae", 4, false, nullptr, R"(\b[A-Z]\d{7}\b)"},
    {"ae_trade_license", "UAE Trade License", "business_id", "ae", 3, false, nullptr, R"(\b\d{6,10}\b)"},
    {"ae_po_box", "UAE P.O. Box", "location", "ae", 2, false, nullptr, R"(\b(?:P\.?\s?O\.?\s?Box|PO Box)\s?\d+\b)"},
};
// clang-format on

constexpr std::size_t kPatternCount = 32;
// Adding or removing a row without changing kPatternCount stops the build here, before the index
// loops below can run past either array.
static_assert(std::size(kTable) == kPatternCount);

// The document as its layout rules would write `value`: two blanks per level, one member
// or element per line, ": " after keys, backslashes doubled and nothing else escaped.
void write_laid_out(const Json& value, std::size_t depth, std::string& out) {
  // Members sit one level deeper than their brackets: at depth 0 each member gets two blanks and
  // the closing brace none.
  const std::string inner((depth + 1) * 2, ' ');
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    // For an empty object or array the loop does nothing, so the output is the opening bracket, a
    // newline, and the closing bracket at this depth's indentation.
    const std::size_t count = object ? value.object().size() : value.array().size();
    for (std::size_t i = 0; i < count; ++i) {
      out += inner;
      if (object) {
        // Keys are written as they stand, with no escaping at all.
        out += "\"" + value.object()[i].first + "\": ";
        write_laid_out(value.object()[i].second, depth + 1, out);
      } else {
        write_laid_out(value.array()[i], depth + 1, out);
      }
      // Each element but the last is followed by a comma: with three members, i = 0 and 1 get
      // ",\n" and i = 2 gets "\n".
      out += i + 1 < count ? ",\n" : "\n";
    }
    out += std::string(depth * 2, ' ') + (object ? "}" : "]");
  } else if (value.is_string()) {
    out += '"';
    // The parsed value holds single backslashes, so a stored \d (one backslash) is written back as
    // \\d, which is what the raw table text must contain.
    for (const char c : value.str()) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    out += '"';
  } else if (value.is_number()) {
    // Every number is written through integer(), so the text matches only where each number is a
    // plain integer.
    out += std::to_string(value.integer());
  } else if (value.is_null()) {
    out += "null";
  } else {
    // Any value that is not an object, array, string, number or null is written as a boolean.
    out += value.boolean() ? "true" : "false";
  }
}

TEST(PatternTable, TextHasItsSizeAndLayout) {
  const std::string_view text = embedded_pattern_table;
  // The exact byte count pins the text, so any edit to the table, even of white space, must change
  // this number too.
  EXPECT_EQ(text.size(), 9077u);
  for (const char c : text) {
    // Only ASCII bytes, with no carriage returns or tabs: the layout uses newlines and blanks
    // only.
    ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80 && c != '\r' && c != '\t');
  }

  const Json document = Json::parse(text);
  std::string laid_out;
  write_laid_out(document, 0, laid_out);
  // The table text ends with exactly one newline after its closing brace.
  laid_out += "\n";
  // Re-laying-out the parsed document and comparing it byte for byte checks the formatting itself
  // (indentation, separators and escaping), not only the content.
  EXPECT_EQ(text, laid_out);

  const Json::Object& top = document.object();
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].first, "version");
  EXPECT_EQ(top[0].second.str(), "1.0.0");
  EXPECT_EQ(top[1].first, "description");
  // The description's length is checked instead of its words.
  EXPECT_EQ(top[1].second.str().size(), 97u);
  EXPECT_EQ(top[2].first, "patterns");
  // The reader finds the array by the first quoted "patterns" in the whole text.
  EXPECT_EQ(text.find("\"patterns\""), text.find("\"patterns\": ["));
}

TEST(PatternTable, HoldsThe32PatternsInOrder) {
  const Json document = Json::parse(embedded_pattern_table);
  // Parsed with the same reader as above, so the array checked here is the one whose layout was
  // just verified.
  const Json::Array& patterns = document["patterns"].array();
  ASSERT_EQ(patterns.size(), kPatternCount);
  const char* const kMembers[] = {"id",    "name",        "category",      "country_code",
                                  "regex", "sensitivity", "has_validator", "validator_type"};
  for (std::size_t i = 0; i < kPatternCount; ++i) {
    const Row& row = kTable[i];
    SCOPED_TRACE(row.id);
    const Json::Object& object = patterns[i].object();
    // Each object has exactly these eight members in this order, which is what makes the fixed
    // indexes 0 to 7 below valid.
    ASSERT_EQ(object.size(), std::size(kMembers));
    for (std::size_t m = 0; m < std::size(kMembers); ++m) EXPECT_EQ(object[m].first, kMembers[m]);
    EXPECT_EQ(object[0].second.str(), row.id);
    EXPECT_EQ(object[1].second.str(), row.name);
    EXPECT_EQ(object[2].second.str(), row.category);
    EXPECT_EQ(object[3].second.str(), row.country_code);
    // After parsing, the expression holds single backslashes, so it is compared with the row's
    // engine form and not with the doubled raw text.
    EXPECT_EQ(object[4].second.str(), row.expression);
    EXPECT_EQ(object[5].second.integer(), row.sensitivity);
    EXPECT_EQ(object[6].second.boolean(), row.has_validator);
    if (row.validator_type == nullptr) {
      EXPECT_TRUE(object[7].second.is_null());
    } else {
      EXPECT_EQ(object[7].second.str(), row.validator_type);
    }
    // Only the expressions hold backslashes.
    for (std::size_t m = 0; m < std::size(kMembers); ++m) {
      // Index 4 is the regex member; every other string value must be free of backslashes.
      if (m != 4 && object[m].second.is_string()) {
        EXPECT_EQ(object[m].second.str().find('\\'), std::string::npos);
      }
    }
  }
}

// Used for both the freshly loaded list and the shared one, so both must hold all 32 records in
// table order.
void expect_records_match_table(const std::vector<PiiPattern>& records) {
  ASSERT_EQ(records.size(), kPatternCount);
  for (std::size_t i = 0; i < kPatternCount; ++i) {
    const Row& row = kTable[i];
    const PiiPattern& record = records[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(record.id, row.id);
    EXPECT_EQ(record.name, row.name);
    EXPECT_EQ(record.category, row.category);
    EXPECT_EQ(record.country_code, row.country_code);
    EXPECT_EQ(record.sensitivity, row.sensitivity);
    EXPECT_EQ(record.has_validator, row.has_validator);
    EXPECT_EQ(record.validator_type,
              row.validator_type ? std::optional<std::string>(row.validator_type) : std::nullopt);
    // A non-null code shows the expression compiled. The loader skips refused expressions, so a
    // refused one would show up first as a short count in the size check above.
    EXPECT_NE(record.regex.code(), nullptr);
  }
}

TEST(PatternTable, LoadsIntoOneRecordPerPattern) {
  // Called with no text, the loader must still produce one record for each table row.
  expect_records_match_table(load_pii_patterns());

  // The process-wide list is built once and then handed out as it stands.
  const std::vector<PiiPattern>& shared = pii_patterns();
  expect_records_match_table(shared);
  // A second call returns the same address, so the list is kept and reused rather than rebuilt.
  EXPECT_EQ(&pii_patterns(), &shared);
}

}  // namespace
}  // namespace qv::pii
