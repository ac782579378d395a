#include "pii/patterns.hpp"

#include <atomic>
#include <memory>
#include <mutex>

#include "c_api/fault_point.hpp"
#include "pii/unicode.hpp"

namespace qv::pii {

namespace {

constexpr std::string_view kPatternsKey = "\"patterns\"";

// The text right after the first ":" that follows the quoted `key`, with leading white
// space dropped; nothing when either is missing.
std::optional<std::string_view> value_after_key(std::string_view object, std::string_view key) {
  std::string quoted;
  quoted.reserve(key.size() + 2);
  quoted.push_back('"');
  quoted.append(key);
  quoted.push_back('"');
  const std::size_t at = object.find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t colon = object.find(':', at + quoted.size());
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = object.substr(colon + 1);
  value.remove_prefix(leading_white_space(value));
  return value;
}

// Where the object that opens at `open` ends: just past the "}" that closes it, or the
// end of the document. Braces inside strings do not count, and a backslash inside a
// string takes the next byte with it.
std::size_t object_end(std::string_view document, std::size_t open) {
  std::size_t depth = 1;
  std::size_t i = open + 1;
  while (i < document.size() && depth > 0) {
    const char c = document[i++];
    if (c == '"') {
      while (i < document.size()) {
        const char s = document[i++];
        if (s == '\\') {
          ++i;
        } else if (s == '"') {
          break;
        }
      }
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    }
  }
  return std::min(i, document.size());
}

std::uint8_t sensitivity_of(std::string_view object) {
  const std::optional<std::string_view> value = value_after_key(object, "sensitivity");
  if (!value) return DEFAULT_SENSITIVITY;
  constexpr unsigned kLargest = 255;
  unsigned number = 0;
  std::size_t digits = 0;
  for (const char c : *value) {
    if (c < '0' || c > '9') break;
    ++digits;
    number = number * 10 + static_cast<unsigned>(c - '0');
    if (number > kLargest) return DEFAULT_SENSITIVITY;
  }
  return digits == 0 ? DEFAULT_SENSITIVITY : static_cast<std::uint8_t>(number);
}

bool has_validator_of(std::string_view object) {
  const std::optional<std::string_view> value = value_after_key(object, "has_validator");
  return value && value->starts_with("true");
}

// The stored expression with each doubled backslash made single; a lone backslash before
// any other character stays, and one at the very end is dropped.
std::string expression_text(std::string_view stored) {
  std::string text;
  text.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '\\') {
      text.push_back(stored[i]);
    } else if (i + 1 < stored.size()) {
      text.push_back('\\');
      if (stored[i + 1] != '\\') text.push_back(stored[i + 1]);
      ++i;
    }
  }
  return text;
}

std::optional<PiiPattern> read_pattern(std::string_view object) {
  const auto id = json_string_field(object, "id");
  const auto name = json_string_field(object, "name");
  const auto category = json_string_field(object, "category");
  const auto country_code = json_string_field(object, "country_code");
  const auto regex = json_string_field(object, "regex");
  if (!id || !name || !category || !country_code || !regex) return std::nullopt;
  const std::uint8_t sensitivity = sensitivity_of(object);
  const bool has_validator = has_validator_of(object);
  const auto validator_type = json_string_field(object, "validator_type");
  std::optional<CompiledRegex> compiled = CompiledRegex::compile(expression_text(*regex));
  if (!compiled) return std::nullopt;
  return PiiPattern{
      .id = std::string(*id),
      .name = std::string(*name),
      .category = std::string(*category),
      .country_code = std::string(*country_code),
      .regex = std::move(*compiled),
      .sensitivity = sensitivity,
      .has_validator = has_validator,
      .validator_type = validator_type ? std::optional<std::string>(*validator_type) : std::nullopt,
  };
}

// PII_PATTERNS: null until built. Nothing runs at load time: both are constant-initialised.
// The fast path's acquire pairs with the builder's release, so a caller that finds the list
// built also sees it whole. QV_PLANT_RELAXED_ONCE (only the ThreadSanitizer run's planted
// copy, tests/pii) drops it, and that run must report the race.
#if defined(QV_PLANT_RELAXED_ONCE)
constexpr auto kBuiltOrder = std::memory_order_relaxed;
#else
constexpr auto kBuiltOrder = std::memory_order_acquire;
#endif
std::atomic<const std::vector<PiiPattern>*> PII_PATTERNS{nullptr};
std::mutex pii_patterns_build;

const std::vector<PiiPattern>* pii_patterns_init() {
  auto patterns = std::make_unique<const std::vector<PiiPattern>>(load_pii_patterns());
  capi::fault_point("pii_patterns_init");  // an abandoned build releases what it made
  // Never released: the list lives until the process ends.
  return patterns.release();
}

}  // namespace

std::optional<std::string_view> json_string_field(std::string_view object, std::string_view key) {
  const std::optional<std::string_view> value = value_after_key(object, key);
  if (!value || value->empty() || value->front() != '"') return std::nullopt;
  std::size_t i = 1;
  while (i < value->size() && (*value)[i] != '"') i += (*value)[i] == '\\' ? 2 : 1;
  return value->substr(1, std::min(i, value->size()) - 1);
}

std::vector<PiiPattern> load_pii_patterns(std::string_view document) {
  std::vector<PiiPattern> patterns;
  const std::size_t key = document.find(kPatternsKey);
  if (key == std::string_view::npos) return patterns;
  const std::size_t bracket = document.find('[', key);
  if (bracket == std::string_view::npos) return patterns;
  for (std::size_t pos = bracket + 1; pos < document.size();) {
    const char c = document[pos];
    if (c == ']') break;
    if (c != '{') {
      ++pos;
      continue;
    }
    const std::size_t end = object_end(document, pos);
    if (std::optional<PiiPattern> pattern = read_pattern(document.substr(pos, end - pos)))
      patterns.push_back(std::move(*pattern));
    pos = end;
  }
  return patterns;
}

const std::vector<PiiPattern>& pii_patterns() {
  if (const auto* built = PII_PATTERNS.load(kBuiltOrder)) return *built;
  // Later first callers wait here; a fault in the build unwinds through the lock and
  // leaves the list unbuilt for the next one.
  const std::lock_guard lock(pii_patterns_build);
  const auto* built = PII_PATTERNS.load(std::memory_order_relaxed);
  if (built == nullptr) {
    built = pii_patterns_init();
    PII_PATTERNS.store(built, std::memory_order_release);
  }
  return *built;
}

}  // namespace qv::pii
