// Faults inside the scan, raised through the test-only hook (tests/c_api/fault_injection.h):
// a build of the pattern table abandoned while other first callers wait, and a fault with
// the report built. Its own executable, so that the first test meets an unbuilt table.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "compile_counter.hpp"
#include "fault_injection.h"
#include "quorvantis.h"

namespace {

constexpr std::size_t kThreads = 6;
constexpr std::size_t kPatterns = 32;
constexpr std::uint8_t kSentinel = 0xA5;
constexpr std::string_view kText = "Card 4000-1234-5678-9017, SSN 123\t45\t6789";

struct Result {
  int rc = 0;
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1024, kSentinel);
  bool untouched() const {
    return std::ranges::all_of(out, [](std::uint8_t b) { return b == kSentinel; });
  }
};

Result scan() {
  Result r;
  r.rc = quorvantis_pii_scan(reinterpret_cast<const std::uint8_t*>(kText.data()), kText.size(), nullptr, 0,
                             r.out.data(), r.out.size());
  return r;
}

TEST(PiiFault, AbandonedBuildIsMadeAgainByTheNextCaller) {
  ASSERT_EQ(qv::pii::test::pcre2_compiles(), 0u) << "the table must not be built before this test";
  qv_fault_arm("pii_patterns_init", 0);
  std::latch start(kThreads);
  std::vector<Result> results(kThreads);
  std::vector<std::thread> threads;
  ::testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = scan();
    });
  }
  for (std::thread& t : threads) t.join();
  const std::string report = ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(qv_fault_fired(), 1u);
  EXPECT_NE(report.find("injected fault at pii_patterns_init"), std::string::npos) << report;
  const auto failed = std::ranges::count_if(results, [](const Result& r) { return r.rc == -2; });
  EXPECT_EQ(failed, 1);
  const auto succeeded = std::ranges::find_if(results, [](const Result& r) { return r.rc > 0; });
  ASSERT_NE(succeeded, results.end());
  for (const Result& r : results) {
    if (r.rc == -2) {
      EXPECT_TRUE(r.untouched());
    } else {
      EXPECT_EQ(r.rc, 729);
      EXPECT_EQ(r.out, succeeded->out);
    }
  }
  // The abandoned build and the one that finished; later scans only read the list.
  EXPECT_EQ(qv::pii::test::pcre2_compiles(), 2 * kPatterns);
  EXPECT_EQ(scan().rc, 729);
  EXPECT_EQ(qv::pii::test::pcre2_compiles(), 2 * kPatterns);
}

TEST(PiiFault, FaultAfterTheReportLeavesTheOutputUntouched) {
  qv_fault_arm("pii_scan", 0);
  ::testing::internal::CaptureStderr();
  const Result faulted = scan();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(qv_fault_fired(), 1u);
  EXPECT_EQ(faulted.rc, QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(faulted.untouched());
  EXPECT_EQ(scan().rc, 729);
}

}  // namespace
