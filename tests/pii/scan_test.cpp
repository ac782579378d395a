// quorvantis_pii_scan through the public header and the shared library: the report's
// bytes, the argument checks, the country filter, the validators and byte offsets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvantis.h"
#include "support/json.hpp"
#include "support/memory_probe.hpp"

namespace {

using qv::test::Json;

constexpr std::uint8_t kSentinel = 0xA5;
constexpr std::size_t kRoom = 1 << 16;

const std::uint8_t* bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

struct Scan {
  int rc;
  std::string json;  // the bytes written when rc > 0
};

Scan scan(std::string_view text, std::optional<std::string_view> countries = std::nullopt) {
  std::vector<std::uint8_t> out(kRoom, kSentinel);
  const int rc = quorvantis_pii_scan(bytes(text), text.size(), countries ? bytes(*countries) : nullptr,
                                     countries ? countries->size() : 0, out.data(), out.size());
  return {rc, rc > 0 ? std::string(out.begin(), out.begin() + rc) : std::string()};
}

struct Found {
  std::string id;
  std::size_t start, end;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) { *os << f.id << "[" << f.start << "," << f.end << ")"; }

std::vector<Found> found(std::string_view text, std::optional<std::string_view> countries) {
  const Scan result = scan(text, countries);
  EXPECT_GE(result.rc, 2);
  std::vector<Found> out;
  if (result.rc < 2) return out;
  const Json report = Json::parse(result.json);
  for (const Json& match : report.array())
    out.push_back({match["pattern_id"].str(), static_cast<std::size_t>(match["start"].integer()),
                   static_cast<std::size_t>(match["end"].integer())});
  return out;
}

// The text of the worked example: 41 bytes, with tabs inside the social-security number.
constexpr std::string_view kExample = "Card 4000-1234-5678-9017, SSN 123\t45\t6789";
constexpr std::string_view kExampleUs =
    R"([{"pattern_id":"us_ssn","pattern_name":"US Social Security Number","category":"national_id",)"
    R"("matched_text":"123\t45\t6789","start":30,"end":41,"sensitivity":5,"country_code":"us"},)"
    R"({"pattern_id":"us_credit_card","pattern_name":"Credit Card Number","category":"financial",)"
    R"("matched_text":"4000-1234-5678-9017","start":5,"end":24,"sensitivity":5,"country_code":"us"}])";

std::string card_object(std::string_view id, std::string_view country) {
  return R"({"pattern_id":")" + std::string(id) +
         R"(","pattern_name":"Credit Card Number","category":"financial","matched_text":"4000-1234-5678-9017",)"
         R"("start":5,"end":24,"sensitivity":5,"country_code":")" +
         std::string(country) + "\"}";
}

TEST(PiiScan, WorkedExample) {
  ASSERT_EQ(kExample.size(), 41u);
  ASSERT_EQ(kExampleUs.size(), 363u);
  std::vector<std::uint8_t> out(400, kSentinel);
  ASSERT_EQ(quorvantis_pii_scan(bytes(kExample), kExample.size(), bytes("us, "), 4, out.data(), 400), 363);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out.data()), 363), kExampleUs);
  for (std::size_t i = 363; i < out.size(); ++i) ASSERT_EQ(out[i], kSentinel) << "byte " << i;

  // One byte short: -3 and nothing written. Exactly enough: success.
  std::vector<std::uint8_t> tight(363, kSentinel);
  EXPECT_EQ(quorvantis_pii_scan(bytes(kExample), kExample.size(), bytes("us, "), 4, tight.data(), 362),
            QUORVANTIS_ERR_BUFFER_TOO_SMALL);
  for (const std::uint8_t b : tight) ASSERT_EQ(b, kSentinel);
  EXPECT_EQ(quorvantis_pii_scan(bytes(kExample), kExample.size(), bytes("us, "), 4, tight.data(), 363), 363);

  const Scan all = scan(kExample);
  ASSERT_EQ(all.rc, 729);
  EXPECT_EQ(all.json, std::string(kExampleUs.substr(0, 362)) + "," + card_object("uk_credit_card", "uk") + "," +
                          card_object("ae_credit_card", "ae") + "]");
}

TEST(PiiScan, RefusesMissingPointersAndMalformedUtf8) {
  std::uint8_t out[16];
  EXPECT_EQ(quorvantis_pii_scan(nullptr, 0, nullptr, 0, out, sizeof out), QUORVANTIS_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(quorvantis_pii_scan(nullptr, 5, nullptr, 0, out, sizeof out), QUORVANTIS_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(quorvantis_pii_scan(bytes("123"), 3, nullptr, 0, nullptr, 100), QUORVANTIS_ERR_INVALID_ARGUMENT);

  const std::string_view kMalformed[] = {
      "\xFF", "a\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "ok\xC3",
  };
  for (const std::string_view bad : kMalformed) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    EXPECT_EQ(scan(bad).rc, QUORVANTIS_ERR_INVALID_ARGUMENT);
    // The same bytes as a filter refuse a good text.
    EXPECT_EQ(scan("123-45-6789", bad).rc, QUORVANTIS_ERR_INVALID_ARGUMENT);
  }
  // A filter that is NULL or empty is not read, whatever its length or bytes say.
  std::vector<std::uint8_t> room(kRoom);
  EXPECT_EQ(quorvantis_pii_scan(bytes(kExample), kExample.size(), nullptr, 7, room.data(), room.size()), 729);
  EXPECT_EQ(quorvantis_pii_scan(bytes(kExample), kExample.size(), bytes("\xFF"), 0, room.data(), room.size()), 729);
}

TEST(PiiScan, EmptyResultIsTwoBytes) {
  std::uint8_t out[2] = {kSentinel, kSentinel};
  EXPECT_EQ(quorvantis_pii_scan(bytes(""), 0, nullptr, 0, out, 2), 2);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out), 2), "[]");
  EXPECT_EQ(quorvantis_pii_scan(bytes(""), 0, nullptr, 0, out, 1), QUORVANTIS_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(quorvantis_pii_scan(bytes(""), 0, nullptr, 0, out, 0), QUORVANTIS_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(scan("nothing to see here").json, "[]");
}

TEST(PiiScan, CountryFilter) {
  const std::string both = scan("123456789", "uk,ae").json;
  EXPECT_EQ(found("123456789", "uk,ae"), (std::vector<Found>{{"uk_passport", 0, 9}, {"ae_trade_license", 0, 9}}));
  EXPECT_EQ(scan("123456789", "ae , uk").json, both);
  EXPECT_EQ(scan("123456789", "uk,ae,uk").json, both);
  EXPECT_EQ(scan("123456789", "\xC2\xA0uk\xE3\x80\x80,\tae\n").json, both);  // trimmed of Unicode white space

  const std::string us_and_uk = scan(kExample, "us,uk").json;
  EXPECT_EQ(scan(kExample, " us ,, uk ").json, us_and_uk);
  EXPECT_NE(us_and_uk, scan(kExample).json);
  // Nothing but blanks and commas: no filter at all.
  EXPECT_EQ(scan(kExample, " , ,,").json, scan(kExample).json);
  // Items are compared byte for byte, and inner white space stays.
  for (const std::string_view none : {"US", "u s", "usa", "u"}) EXPECT_EQ(scan(kExample, none).rc, 2) << none;
}

TEST(PiiScan, SocialSecurityNumberCheck) {
  EXPECT_EQ(found("899-12-3456", "us"), (std::vector<Found>{{"us_ssn", 0, 11}}));
  for (const std::string_view rejected : {"666-12-3456", "000-12-3456", "900-12-3456", "123-00-4567", "123-45-0000"})
    EXPECT_EQ(scan(rejected, "us").json, "[]") << rejected;
}

TEST(PiiScan, CardNumberCheck) {
  EXPECT_EQ(found("4000-1234-5678-9017", "us"), (std::vector<Found>{{"us_credit_card", 0, 19}}));
  EXPECT_EQ(scan("4000-1234-5678-9010", "us").json, "[]");
  // The only candidate is the first four groups, which fail; the search goes on after
  // them, so the last four groups (which would pass) are never tried.
  EXPECT_EQ(scan("4000 1234 5678 9010 0005", "us").json, "[]");
}

TEST(PiiScan, OffsetsAreBytes) {
  // Nine Arabic-Indic digits: \d accepts them, the social-security check finds no ASCII
  // digits in them.
  const std::string arabic = "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9";
  EXPECT_EQ(found(arabic, "uk"), (std::vector<Found>{{"uk_passport", 0, 18}}));
  EXPECT_EQ(scan(arabic, "us").json.find("us_ssn"), std::string::npos);
  EXPECT_EQ(found("\xE2\x82\xAC 123-45-6789", "us"), (std::vector<Found>{{"us_ssn", 4, 15}}));
}

TEST(PiiScan, ControlCharactersAreEscapedInSixCharacters) {
  const Scan result = scan("123\v45\f6789", "us");
  ASSERT_EQ(result.rc, static_cast<int>(result.json.size()));
  EXPECT_NE(result.json.find(R"("matched_text":"123\u000b45\u000c6789","start":0,"end":11,)"), std::string::npos)
      << result.json;
}

// A report longer than the caller's buffer is counted, not held: the scan's memory stays far
// below the report's length (some 28 MiB here, for a 256 KiB text of nine-digit numbers),
// and the result is -3 with nothing written.
TEST(PiiScan, AReportLongerThanTheBufferIsCountedNotHeld) {
  std::string text;
  while (text.size() < (std::size_t{256} << 10)) text += "123456789 ";
  const std::size_t room = 1 << 16;
  std::vector<std::uint8_t> out(room, kSentinel);
  (void)scan("");  // the pattern table is built outside the measurement
  const qv::test::PeakRssProbe probe;
  const int rc = quorvantis_pii_scan(bytes(text), text.size(), nullptr, 0, out.data(), room);
  EXPECT_LT(probe.growth(), std::size_t{8} << 20);
  EXPECT_EQ(rc, QUORVANTIS_ERR_BUFFER_TOO_SMALL);
  for (const std::uint8_t b : out) ASSERT_EQ(b, kSentinel);
}

// The probe measures only from a reset mark: where it cannot reset it, it refuses, instead of
// measuring the process's lifetime peak as if it were the rise.
TEST(PeakRssProbe, RefusesToMeasureWhenTheMarkCannotBeReset) {
  try {
    const qv::test::PeakRssProbe probe("/nonexistent/clear_refs");
    ADD_FAILURE() << "measured from a mark it could not reset";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("lifetime peak"), std::string::npos) << error.what();
  }
}

}  // namespace
