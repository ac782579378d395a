// The constant-time comparison and selection that decapsulation relies on.
#include "utils/ct.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qv::ct {
namespace {

TEST(ConstantTime, EqualBytesSeesEveryPositionAndTheLength) {
  const std::vector<std::uint8_t> base(1088, 0x5A);
  EXPECT_EQ(equal_bytes(base, base), 1);
  // A difference in the first, a middle, or the last byte; and a zero byte where the other
  // has a non-zero one (a string comparison would stop there and accept).
  for (const std::size_t at : {std::size_t{0}, std::size_t{543}, std::size_t{1087}}) {
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x5B}, std::uint8_t{0xDA}}) {
      auto other = base;
      other[at] = value;
      EXPECT_EQ(equal_bytes(base, other), 0) << at << " " << int{value};
    }
  }
  EXPECT_EQ(equal_bytes(std::span(base).first(1087), base), 0);
  EXPECT_EQ(equal_bytes(std::span<const std::uint8_t>(), std::span<const std::uint8_t>()), 1);
}

TEST(ConstantTime, EqualByteOverAllPairs) {
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b)
      ASSERT_EQ(equal_byte(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)), a == b ? 1 : 0);
}

TEST(ConstantTime, SelectBytesTakesAcceptOnOneAndRejectOnZero) {
  std::array<std::uint8_t, 32> accept, reject, out;
  for (std::size_t i = 0; i < 32; ++i) {
    accept[i] = static_cast<std::uint8_t>(i * 7 + 1);
    reject[i] = static_cast<std::uint8_t>(~accept[i]);
  }
  select_bytes(out, accept, reject, 1);
  EXPECT_EQ(out, accept);
  select_bytes(out, accept, reject, 0);
  EXPECT_EQ(out, reject);
}

}  // namespace
}  // namespace qv::ct
