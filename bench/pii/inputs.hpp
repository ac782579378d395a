// The benchmark's inputs, shared by the benchmark and by the program that writes them out
// for the Python comparison (compare.py): prose with personal data in it, and the inputs
// that would be quadratic for a backtracking engine without care.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::pii::bench {

inline constexpr std::size_t kMiB = 1024 * 1024;
inline constexpr std::size_t kProseBytes = 4 * kMiB;
inline constexpr std::size_t kWorstSmall = 256 * 1024;
inline constexpr std::size_t kWorstLarge = kMiB;

// Sentences of common words, about one token in forty a piece of personal data (valid or
// nearly so), some non-ASCII words, line breaks now and then. Deterministic.
inline std::string prose(std::size_t bytes) {
  static constexpr std::string_view kWords[] = {
      "the",     "of",    "and",     "to",       "in",      "is",       "was",    "for",     "on",     "that",
      "with",    "as",    "by",      "at",       "from",    "this",     "are",    "or",      "which",  "have",
      "not",     "had",   "but",     "one",      "all",     "their",    "there",  "been",    "when",   "who",
      "will",    "more",  "if",      "out",      "said",    "about",    "into",   "than",    "them",   "can",
      "only",    "other", "new",     "some",     "could",   "time",     "these",  "two",     "may",    "first",
      "account", "order", "invoice", "customer", "payment", "address",  "office", "meeting", "report", "number",
      "café",    "naïve", "Zoë",     "€120",     "São",     "Ångström", "résumé", "déjà",    "straße", "Ελλάδα",
  };
  static constexpr std::string_view kPii[] = {
      "123-45-6789",       "4000-1234-5678-9017",     "jane.doe@example.com",
      "(555) 123-4567",    "+44 20 7946 0958",        "SW1A 1AA",
      "AB 12 34 56 C",     "784-1234-1234567-1",      "+971 50 123 4567",
      "P.O. Box 12345",    "AE070331234567890123456", "90210",
      "1HGCM82633A004352", "12-34-56 12345678",       "943 476 5919",
      "666-12-3456",       "4111 1111 1111 1111",     "m.smith+news@mail.co.uk",
      "555-0100",          "00971 4 123 4567",
  };
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state](std::size_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::size_t>(state % n);
  };
  std::string text;
  text.reserve(bytes + 256);
  while (text.size() < bytes) {
    const std::size_t words = 6 + next(14);
    for (std::size_t w = 0; w < words; ++w) {
      if (w != 0) text += ' ';
      text += next(40) == 0 ? kPii[next(std::size(kPii))] : kWords[next(std::size(kWords))];
    }
    text += next(8) == 0 ? ".\n" : ". ";
  }
  text.resize(bytes);
  // Never cut a character in two.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0u) == 0x80u) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0u) text.pop_back();
  return text;
}

struct WorstCase {
  const char* name;
  std::string (*make)(std::size_t bytes);
};

// "a.a.a. ... @": every start is a candidate e-mail address reaching the same "@".
inline std::string email_run(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + 2 < bytes) text += "a.";
  text.resize(bytes - 1, 'a');
  return text + '@';
}

inline std::string digit_run(std::size_t bytes) { return std::string(bytes, '7'); }

inline std::string po_box_run(std::size_t bytes) { return "PO Box" + std::string(bytes - 6, '7'); }

// Three digit pairs, then blanks that the account number after them never comes to.
inline std::string blank_run(std::size_t bytes) { return "12 34 56" + std::string(bytes - 9, ' ') + "x"; }

inline const std::vector<WorstCase>& worst_cases() {
  static const std::vector<WorstCase> cases = {
      {"email_run", email_run}, {"digit_run", digit_run}, {"po_box_run", po_box_run}, {"blank_run", blank_run}};
  return cases;
}

}  // namespace qv::pii::bench
