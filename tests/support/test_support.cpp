/*
 * Converts bytes to and from hex, finds vector files under the folder named by QV_VECTORS_DIR, and
 * splits key/value vector files into blocks. vector_file builds on vectors_dir, and
 * read_vector_blocks reads the whole file through read_text_file before splitting it into lines. A
 * missing folder or file gives an empty optional rather than an error.
 */
#include "support/test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qv::test {

namespace {

// Upper and lower case both count; any other character, a space included, throws
// std::invalid_argument.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument("not a hex digit");
}

// Carriage returns are stripped too, so files with CRLF line ends parse like LF ones.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  // Odd lengths are rejected before any digit is read; an empty string gives an empty vector.
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  std::vector<std::uint8_t> out(hex.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>(hex_value(hex[2 * i]) << 4 | hex_value(hex[2 * i + 1]));
  return out;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::optional<std::filesystem::path> vectors_dir() {
  const char* env = std::getenv("QV_VECTORS_DIR");
  // An unset or empty variable both mean there is no folder.
  if (env == nullptr || *env == '\0') return std::nullopt;
  std::filesystem::path dir(env);
  std::error_code ec;
  // The error_code overload makes an unreadable path return nothing instead of throwing.
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> vector_file(std::string_view relative) {
  const auto dir = vectors_dir();
  if (!dir) return std::nullopt;
  auto path = *dir / std::filesystem::path(relative);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

bool oracles_required() {
  const char* env = std::getenv("QV_REQUIRE_ORACLES");
  // Only the exact text "1" turns this on; "true" or "yes" do not.
  return env != nullptr && std::string_view(env) == "1";
}

std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<VectorBlock> read_vector_blocks(const std::filesystem::path& path, std::string_view separator) {
  std::vector<VectorBlock> blocks;
  std::istringstream in(read_text_file(path));
  std::string line;
  VectorBlock current;
  while (std::getline(in, line)) {
    const std::string_view view = trim(line);
    // A blank line closes the current block, and runs of blank lines add no empty blocks.
    if (view.empty()) {
      if (!current.empty()) blocks.push_back(std::move(current));
      current.clear();
      continue;
    }
    const auto at = view.find(separator);
    if (at == std::string_view::npos) continue;
    // The split is at the first separator, so "k = a = b" gives name "k" and value "a = b"; a
    // repeated name overwrites the earlier value.
    current[std::string(trim(view.substr(0, at)))] = std::string(trim(view.substr(at + separator.size())));
  }
  // Keeps the last block when the file does not end with a blank line.
  if (!current.empty()) blocks.push_back(std::move(current));
  return blocks;
}

}  // namespace qv::test
