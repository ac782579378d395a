// Shared test helpers: hex, the public vectors folder, and key = value vector files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

std::vector<std::uint8_t> from_hex(std::string_view hex);
std::string to_hex(std::span<const std::uint8_t> bytes);

// The public vectors folder (QV_VECTORS_DIR), when it exists.
std::optional<std::filesystem::path> vectors_dir();
// The file under the vectors folder, or nothing when it is absent.
std::optional<std::filesystem::path> vector_file(std::string_view relative);

std::string read_text_file(const std::filesystem::path& path);

// Blocks of `name <sep> value` lines separated by blank lines (the separator is " = " or
// ": "); names keep their order of first appearance within a block.
using VectorBlock = std::map<std::string, std::string>;
std::vector<VectorBlock> read_vector_blocks(const std::filesystem::path& path, std::string_view separator = " = ");

}  // namespace qv::test

// Skips the current test with a clear message when a vector file is not there.
#define QV_VECTOR_FILE_OR_SKIP(var, relative)                                                          \
  const auto var##_opt = ::qv::test::vector_file(relative);                                            \
  if (!var##_opt) GTEST_SKIP() << "public test vectors not found: " << (relative)                      \
                               << " (set -DQV_VECTORS_DIR=... or QV_VECTORS_DIR in the environment)"; \
  const std::filesystem::path& var = *var##_opt
