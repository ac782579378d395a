/*
 * Parses JSON by recursive descent: JsonParser walks a string_view with one offset, skipping
 * whitespace before each token, and, as Json's friend, stores objects and arrays as shared vectors
 * straight into its variant. parse reads one value and rejects anything left after it; Json's
 * accessors check the variant's alternative and throw std::runtime_error on any other, and key
 * lookups scan an object's members in document order.
 */
#include "support/json.hpp"

#include <cstdlib>
#include <stdexcept>

namespace qv::test {

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  Json document() {
    Json value = parse_value();
    skip_space();
    if (pos_ != text_.size()) fail("trailing characters");
    return value;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    // The offset in the message is where reading stopped, which locates the bad input.
    throw std::runtime_error(std::string("JSON: ") + what + " at offset " + std::to_string(pos_));
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }

  char peek() {
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    return text_[pos_];
  }

  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++pos_;
  }

  // Skips no whitespace, so callers use it only right after peek has moved to the next token.
  bool consume_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Encodes a code point as one to four UTF-8 bytes by its range; 0xE9 becomes 0xC3 0xA9.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::uint32_t hex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    const std::string digits(text_.substr(pos_, 4));
    pos_ += 4;
    return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  }

  std::string parse_string() {
    expect('"');
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && consume_word("\\u")) cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
          append_utf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  Json parse_value() {
    Json value;
    const char c = peek();
    if (c == '{') {
      ++pos_;
      auto object = std::make_shared<Json::Object>();
      // The check for an empty object comes first, since the loop always expects a key.
      if (peek() != '}') {
        do {
          std::string key = parse_string();
          expect(':');
          object->emplace_back(std::move(key), parse_value());
        } while (peek() == ',' && (++pos_, true));
      }
      expect('}');
      value.value_ = std::move(object);
    } else if (c == '[') {
      ++pos_;
      auto array = std::make_shared<Json::Array>();
      if (peek() != ']') {
        do {
          array->push_back(parse_value());
        } while (peek() == ',' && (++pos_, true));
      }
      expect(']');
      value.value_ = std::move(array);
    } else if (c == '"') {
      value.value_ = parse_string();
    } else if (consume_word("true")) {
      value.value_ = true;
    } else if (consume_word("false")) {
      value.value_ = false;
    } else if (consume_word("null")) {
      value.value_ = std::monostate{};
    } else {
      const char* begin = text_.data() + pos_;
      char* end = nullptr;
      // At most 64 characters are copied into a terminated string because text_ need not end in a
      // null, and strtod's stopping point tells how far pos_ advances.
      const std::string number(begin, std::min<std::size_t>(text_.size() - pos_, 64));
      const double d = std::strtod(number.c_str(), &end);
      if (end == number.c_str()) fail("bad value");
      pos_ += static_cast<std::size_t>(end - number.c_str());
      value.value_ = d;
    }
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

Json Json::parse(std::string_view text) { return JsonParser(text).document(); }

const std::string& Json::str() const {
  if (!is_string()) throw std::runtime_error("JSON: not a string");
  return std::get<std::string>(value_);
}

double Json::number() const {
  if (!is_number()) throw std::runtime_error("JSON: not a number");
  return std::get<double>(value_);
}

bool Json::boolean() const {
  if (!std::holds_alternative<bool>(value_)) throw std::runtime_error("JSON: not a boolean");
  return std::get<bool>(value_);
}

const Json::Array& Json::array() const {
  if (!is_array()) throw std::runtime_error("JSON: not an array");
  return *std::get<std::shared_ptr<Array>>(value_);
}

const Json::Object& Json::object() const {
  if (!is_object()) throw std::runtime_error("JSON: not an object");
  return *std::get<std::shared_ptr<Object>>(value_);
}

// Unlike operator[], returns false instead of throwing for a value that is not an object.
bool Json::has(std::string_view key) const {
  if (!is_object()) return false;
  for (const auto& [k, v] : object())
    if (k == key) return true;
  return false;
}

// With duplicate keys the first member wins; a value that is not an object throws from object().
const Json& Json::operator[](std::string_view key) const {
  for (const auto& [k, v] : object())
    if (k == key) return v;
  throw std::runtime_error("JSON: no member " + std::string(key));
}

}  // namespace qv::test
