// The scanner against an independent implementation of the same semantics: Python's
// `regex` module, with \d, \s and \b spelled out as Unicode classes (reference_scan.py).
// The texts are generated to sit on the edges where PCRE2's own meanings differ: Unicode
// digits and spaces, marks, joiners, connector punctuation, numbers that are not digits,
// and separators between digit groups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pii/patterns.hpp"
#include "quorvantis.h"
#include "support/test_support.hpp"

namespace qv::pii {
namespace {

constexpr std::size_t kTexts = 600;
constexpr std::uint64_t kSeed = 0x5eed'd1ff;

class TextGenerator {
 public:
  explicit TextGenerator(std::uint64_t seed) : rng_(seed) {}

  std::string text() {
    std::string out;
    const std::size_t tokens = pick(4, 24);
    for (std::size_t i = 0; i < tokens; ++i) {
      out += token();
      if (pick(0, 3) != 0) out += separator();
    }
    return out;
  }

 private:
  std::size_t pick(std::size_t low, std::size_t high) { return std::uniform_int_distribution(low, high)(rng_); }
  template <std::size_t N>
  std::string any(const char* const (&items)[N]) {
    return items[pick(0, N - 1)];
  }
  std::string one_of(std::initializer_list<std::string> items) { return *(items.begin() + pick(0, items.size() - 1)); }
  std::string digit() {
    // Mostly ASCII; otherwise decimal digits of other scripts (two to four bytes), or
    // numbers that are not decimal digits (superscript two, circled one).
    static const char* const kOther[] = {"\xD9\xA3", "\xE0\xA5\xAC", "\xEF\xBC\x97", "\xF0\x9D\x9F\x8F",
                                         "\xDB\xB5", "\xC2\xB2",     "\xE2\x91\xA0"};
    if (pick(0, 9) != 0) return std::string(1, static_cast<char>('0' + pick(0, 9)));
    return any(kOther);
  }

  std::string digits(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += digit();
    return out;
  }

  std::string separator() {
    static const char* const kSeparators[] = {
        " ",
        " ",
        " ",
        "-",
        "-",
        "\t",
        "\n",
        "\v",
        ".",
        "/",
        ",",
        "(",
        ")",
        "+",
        "@",
        "\xC2\xA0",      // no-break space
        "\xC2\x85",      // next line
        "\xE2\x80\x87",  // figure space
        "\xE3\x80\x80",  // ideographic space
        "\xE1\xA0\x8E",  // Mongolian vowel separator: not white space
        "\xE2\x80\x8B",  // zero width space: not white space, not a word character
        "\xE2\x80\x8D",  // zero width joiner: a word character
        "\xE2\x80\x8C",  // zero width non-joiner: a word character
        "\xCC\x81",      // combining acute accent
        "\xE0\xA4\x83",  // Devanagari visarga (spacing mark)
        "\xE2\x83\x9D",  // combining enclosing circle
        "_",
        "\xE2\x80\xBF",  // connector punctuation
    };
    return any(kSeparators);
  }

  std::string letters(std::size_t count, bool upper) {
    static const char* const kOther[] = {"\xC3\xA9", "\xCE\xBB", "\xE4\xB8\xAD", "\xC2\xAA", "\xE2\x85\xA7"};
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      if (pick(0, 14) == 0) {
        out += any(kOther);
      } else {
        out += static_cast<char>((upper ? 'A' : 'a') + pick(0, 25));
      }
    }
    return out;
  }

  std::string token() {
    switch (pick(0, 13)) {
      case 0:
      case 1:
        return digits(pick(1, 17));
      case 2: {  // digit groups with separators, as in card, phone and ID numbers
        std::string out = digits(pick(2, 4));
        for (std::size_t g = pick(1, 4); g > 0; --g)
          out += (pick(0, 2) ? std::string(1, "- "[pick(0, 1)]) : separator()) + digits(pick(2, 7));
        return out;
      }
      case 3:
        return letters(pick(1, 6), true);
      case 4:
        return letters(pick(1, 8), false);
      case 5:
        return letters(pick(1, 2), true) + digits(pick(1, 9)) + (pick(0, 1) ? letters(pick(0, 3), true) : "");
      case 6: {  // e-mail addresses, whole and broken
        std::string out = letters(pick(1, 5), false);
        for (std::size_t k = pick(0, 3); k > 0; --k)
          out += one_of({".", "_", "%", "+", "-"}) + letters(pick(1, 3), false);
        out += pick(0, 5) ? "@" : "";
        out += letters(pick(1, 6), false) + (pick(0, 3) ? std::string(".").append(letters(pick(0, 4), false)) : "");
        return out;
      }
      case 7:
        return one_of({"+1", "+44", "+971", "00971", "971", "0", std::string("(").append(digits(3)).append(")")}) + one_of({"", " ", "-"}) +
               digits(pick(1, 10));
      case 8:
        return one_of({"PO Box", "P.O. Box", "P.O.Box", "P O Box", "PO  Box"}) + one_of({"", " ", "\t"}) +
               digits(pick(1, 8));
      case 9:
        return "AE" + digits(pick(19, 22));
      case 10:
        return "784" + one_of({"-", " ", ""}) + digits(4) + one_of({"-", ""}) + digits(7) + one_of({"-", ""}) +
               digits(1);
      case 11:
        return one_of({"SW1A 1AA", "EC1A1BB", "AB12 CDE", "QQ 12 34 56 C", "MORGA753116SM9IJ", "1EG4-TE5-MK73"});
      case 12:
        return one_of({"4000-1234-5678-9017", "4000 1234 5678 9010 0005", "123-45-6789", "899-12-3456",
                       "1HGCM82633A004352", "12-34-56  12345678"});
      default:
        return letters(pick(1, 3), pick(0, 1) == 0) + separator() + digits(pick(1, 4));
    }
  }

  std::mt19937_64 rng_;
};

std::string scan_all(std::string_view text) {
  std::vector<std::uint8_t> out(1 << 16);
  const int rc = quorvantis_pii_scan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), nullptr, 0,
                                     out.data(), out.size());
  return rc > 0 ? std::string(out.begin(), out.begin() + rc) : "status " + std::to_string(rc);
}

// Length-prefixed records: the decimal length, a line feed, then the bytes.
std::vector<std::string> read_records(std::istream& in) {
  std::vector<std::string> records;
  std::string header;
  while (std::getline(in, header)) {
    std::string record(std::stoul(header), '\0');
    in.read(record.data(), static_cast<std::streamsize>(record.size()));
    records.push_back(std::move(record));
  }
  return records;
}

TEST(Differential, AgreesWithPythonRegex) {
  const char* python = std::getenv("QV_PII_PYTHON");
  const char* reference = std::getenv("QV_PII_REFERENCE");
  QV_ORACLE_OR_SKIP(python != nullptr && *python != '\0' && reference != nullptr,
                    "no Python with the `regex` module was found when the build was configured");

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qv_pii_differential_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "table.json", std::ios::binary) << embedded_pattern_table;

  TextGenerator generate(kSeed);
  std::vector<std::string> texts(kTexts);
  {
    std::ofstream input(dir / "texts", std::ios::binary);
    for (std::string& text : texts) {
      text = generate.text();
      input << text.size() << '\n' << text;
    }
  }
  const std::string command = std::string("\"") + python + "\" \"" + reference + "\" \"" +
                              (dir / "table.json").string() + "\" < \"" + (dir / "texts").string() + "\" > \"" +
                              (dir / "reports").string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream output(dir / "reports", std::ios::binary);
  const std::vector<std::string> expected = read_records(output);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(expected.size(), kTexts);

  std::size_t mismatches = 0, matches = 0;
  for (std::size_t i = 0; i < kTexts && mismatches < 3; ++i) {
    const std::string actual = scan_all(texts[i]);
    if (actual != expected[i]) {
      ++mismatches;
      ADD_FAILURE() << "text " << i << ": " << testing::PrintToString(texts[i]) << "\n  scanner:   " << actual
                    << "\n  reference: " << expected[i];
    }
    matches += static_cast<std::size_t>(std::count(actual.begin(), actual.end(), '{'));
  }
  // The texts must give the comparison something to compare.
  EXPECT_GT(matches, kTexts);
}

}  // namespace
}  // namespace qv::pii
