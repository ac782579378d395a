// The exported randomness callback of the draft-standard KEM, against a controllable
// getentropy linked into this executable (it serves the shared library too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "getentropy_control.h"
#include "quorvantis.h"

// Exported by libquorvantis.so for the KEM; not part of the public header.
extern "C" int qv_randombytes(std::uint8_t* out, std::size_t n);

namespace {

class RandomnessCallback : public ::testing::Test {
 protected:
  void SetUp() override { qv_getentropy_reset(); }
  void TearDown() override { qv_getentropy_reset(); }
};

TEST_F(RandomnessCallback, FillsInChunksOfAtMost256Bytes) {
  EXPECT_EQ(qv_randombytes(nullptr, 0), 0);
  EXPECT_EQ(qv_getentropy_calls(), 0u);

  std::vector<std::uint8_t> buffer(600, 0);
  EXPECT_EQ(qv_randombytes(buffer.data(), buffer.size()), 0);
  ASSERT_EQ(qv_getentropy_calls(), 3u);
  EXPECT_EQ(qv_getentropy_call_length(0), 256u);
  EXPECT_EQ(qv_getentropy_call_length(1), 256u);
  EXPECT_EQ(qv_getentropy_call_length(2), 88u);
  // The last chunk landed at the end: its 88 bytes are not all still zero.
  EXPECT_NE(std::count(buffer.end() - 88, buffer.end(), 0), 88);
}

// The KEM cannot be told of a failure, so the process ends with a report instead; key
// generation draws through the callback first.
void keygen_with_failing_source(int error_number) {
  std::vector<std::uint8_t> pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  qv_getentropy_fail_after(0, error_number);
  quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size());
}

TEST_F(RandomnessCallback, FailingSourceEndsTheProcessWithAReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(keygen_with_failing_source(EIO),
               "random source failed: Error . os_error: 5, description: \"Input/output error\" .");
  // A number the system has no message for is reported without a description.
  EXPECT_DEATH(keygen_with_failing_source(4000), "random source failed: Error . os_error: 4000 .\n");
}

}  // namespace
