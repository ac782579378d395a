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

// Whether a missing vector file or reference implementation fails the test instead of
// skipping it (QV_REQUIRE_ORACLES=1 in the environment, as CI sets it).
bool oracles_required();

std::string read_text_file(const std::filesystem::path& path);

// Blocks of `name <sep> value` lines separated by blank lines (the separator is " = " or
// ": "); names keep their order of first appearance within a block.
using VectorBlock = std::map<std::string, std::string>;
std::vector<VectorBlock> read_vector_blocks(const std::filesystem::path& path, std::string_view separator = " = ");

}  // namespace qv::test

// Ends the current test when a vector file or reference implementation it compares against
// is not there: a failure where oracles are required, else a skip with the reason.
#define QV_ORACLE_OR_SKIP(available, reason)                                                       \
  if (!(available)) {                                                                              \
    if (::qv::test::oracles_required()) GTEST_FAIL() << (reason) << " (QV_REQUIRE_ORACLES is on)"; \
    GTEST_SKIP() << (reason);                                                                      \
  }

#define QV_VECTOR_FILE_OR_SKIP(var, relative)                                                           \
  const auto var##_opt = ::qv::test::vector_file(relative);                                             \
  QV_ORACLE_OR_SKIP(var##_opt, std::string("public test vectors not found: ") + (relative) +            \
                                   " (set -DQV_VECTORS_DIR=... or QV_VECTORS_DIR in the environment)"); \
  const std::filesystem::path& var = *var##_opt
