// The built-in PII pattern table: its JSON text, the records read from it, and the
// process-wide list built from it on first use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pii/regex.hpp"

namespace qv::pii {

// The JSON document of the 32 built-in patterns ("version", "description", "patterns").
extern const std::string_view embedded_pattern_table;

inline constexpr std::uint8_t DEFAULT_SENSITIVITY = 3;

struct PiiPattern {
  std::string id;
  std::string name;
  std::string category;
  std::string country_code;
  CompiledRegex regex;
  std::uint8_t sensitivity = DEFAULT_SENSITIVITY;
  bool has_validator = false;
  std::optional<std::string> validator_type;
};

// The raw text of the string value of `key` in one object's text, escapes left as they
// stand; nothing when the key, the colon after it or a string value is missing.
std::optional<std::string_view> json_string_field(std::string_view object, std::string_view key);

// Reads the pattern objects of a document in order. Objects that lack a required text
// member, or whose expression is refused, are left out without a word.
std::vector<PiiPattern> load_pii_patterns(std::string_view document);
inline std::vector<PiiPattern> load_pii_patterns() { return load_pii_patterns(embedded_pattern_table); }

// The list built from the embedded table, made on the first call in the process (callers
// that arrive meanwhile wait for it) and kept until the process ends. A build abandoned by
// a fault leaves nothing behind, and the next call builds again.
const std::vector<PiiPattern>& pii_patterns();

}  // namespace qv::pii
