// A small JSON reader for test-vector files (Wycheproof). Tests only: it accepts what
// well-formed files contain and throws std::runtime_error on anything else.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv::test {

class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::vector<std::pair<std::string, Json>>;  // in document order

  static Json parse(std::string_view text);

  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }
  bool is_string() const { return std::holds_alternative<std::string>(value_); }
  bool is_number() const { return std::holds_alternative<double>(value_); }
  bool is_array() const { return std::holds_alternative<std::shared_ptr<Array>>(value_); }
  bool is_object() const { return std::holds_alternative<std::shared_ptr<Object>>(value_); }

  const std::string& str() const;
  double number() const;
  std::int64_t integer() const { return static_cast<std::int64_t>(number()); }
  bool boolean() const;
  const Array& array() const;
  const Object& object() const;

  // Member of an object; throws when absent. `has` tests first.
  const Json& operator[](std::string_view key) const;
  bool has(std::string_view key) const;

 private:
  std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> value_;
  friend class JsonParser;
};

}  // namespace qv::test
