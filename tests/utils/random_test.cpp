// random_bytes against a controllable getentropy: one 32-byte call, and the exact fault texts.
#include "utils/random.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "getentropy_control.h"
#include "utils/fault.hpp"

namespace qv {
namespace {

class RandomBytes : public ::testing::Test {
 protected:
  void SetUp() override { qv_getentropy_reset(); }
  void TearDown() override { qv_getentropy_reset(); }

  // The fault's text and what was written to standard error while random_bytes ran.
  static std::pair<std::string, std::string> fault_of_failing_call(int error_number) {
    qv_getentropy_fail_after(0, error_number);
    ::testing::internal::CaptureStderr();
    std::string text;
    try {
      (void)random_bytes();
      ADD_FAILURE() << "random_bytes returned despite a failing source";
    } catch (const Fault& f) {
      text = f.text();
    }
    return {text, ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(RandomBytes, DrawsThirtyTwoBytesInOneCall) {
  const Bytes32 a = random_bytes();
  const Bytes32 b = random_bytes();
  EXPECT_NE(a, b);
  ASSERT_EQ(qv_getentropy_calls(), 2u);
  EXPECT_EQ(qv_getentropy_call_length(0), 32u);
  EXPECT_EQ(qv_getentropy_call_length(1), 32u);
}

TEST_F(RandomBytes, FaultTextNamesTheOperatingSystemError) {
  struct Case {
    int error_number;
    const char* text;
  };
  const Case cases[] = {
      {EIO, "Failed to generate random bytes: Error { os_error: 5, description: \"Input/output error\" }"},
      {ENOSYS, "Failed to generate random bytes: Error { os_error: 38, description: \"Function not implemented\" }"},
      // Numbers the system has no message for (gaps in the table, and beyond it): no description.
      {41, "Failed to generate random bytes: Error { os_error: 41 }"},
      {4000, "Failed to generate random bytes: Error { os_error: 4000 }"},
      // errno values that are not positive become the internal marker code.
      {0,
       "Failed to generate random bytes: Error { internal_code: 2147483649, description: \"errno: did not return a "
       "positive value\" }"},
      {-7,
       "Failed to generate random bytes: Error { internal_code: 2147483649, description: \"errno: did not return a "
       "positive value\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_number);
    const auto [text, report] = fault_of_failing_call(c.error_number);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(qv_getentropy_calls(), 1u);
    qv_getentropy_reset();
  }
}

TEST_F(RandomBytes, FaultReportGoesToStandardErrorOnOneLineThenAHint) {
  const auto [text, report] = fault_of_failing_call(EIO);
  const std::string first_line = report.substr(0, report.find('\n'));
  EXPECT_TRUE(first_line.starts_with("thread 'main' faulted at src/utils/random.cpp:")) << report;
  EXPECT_TRUE(first_line.ends_with(": " + text)) << report;
  EXPECT_NE(report.find("\nnote: "), std::string::npos) << report;
}

}  // namespace
}  // namespace qv
