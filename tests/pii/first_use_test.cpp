// The first scans of a process, made by several threads at once, build the pattern table
// exactly once and all see the same results. Its own executable, so that nothing has built
// the table before; ready for a ThreadSanitizer build.
//
// The first callers meet at one latch and are ordered by the build's lock, so none of them
// shows that the lock-free path sees a finished table. A late caller does: it starts before
// the build, learns that the build is over only from a relaxed flag (no ordering), and then
// reads the table with nothing but the guard's own atomic to order it after the builder.
// Without the acquire there (the planted copy, pii_first_use_planted_test), ThreadSanitizer
// reports its reads.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "compile_counter.hpp"
#include "pii/patterns.hpp"
#include "quorvantis.h"

namespace qv::pii {
namespace {

constexpr std::size_t kThreads = 8;
constexpr std::size_t kPatterns = 32;
constexpr std::string_view kText =
    "Card 4000-1234-5678-9017, SSN 123\t45\t6789, mail jo.doe@example.org, call +971 50 123 4567.";

std::string scan_report() {
  std::vector<std::uint8_t> out(1 << 14);
  const int rc = quorvantis_pii_scan(reinterpret_cast<const std::uint8_t*>(kText.data()), kText.size(), nullptr, 0,
                                     out.data(), out.size());
  return rc > 0 ? std::string(out.begin(), out.begin() + rc) : "status " + std::to_string(rc);
}

TEST(FirstUse, ConcurrentFirstScansBuildTheTableOnce) {
  ASSERT_EQ(test::pcre2_compiles(), 0u) << "the table must not be built before this test";
  std::latch start(kThreads);
  std::atomic<bool> built{false};
  std::vector<std::string> reports(kThreads + 1);
  std::vector<const std::vector<PiiPattern>*> lists(kThreads + 1);
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (!built.load(std::memory_order_relaxed)) std::this_thread::yield();
    reports[kThreads] = scan_report();
    lists[kThreads] = &pii_patterns();
  });
  for (std::size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      reports[i] = scan_report();
      lists[i] = &pii_patterns();
      built.store(true, std::memory_order_relaxed);
    });
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(test::pcre2_compiles(), kPatterns);
  ASSERT_EQ(reports[0].front(), '[') << reports[0];
  for (std::size_t i = 1; i <= kThreads; ++i) {
    EXPECT_EQ(reports[i], reports[0]);
    EXPECT_EQ(lists[i], lists[0]);
  }
  EXPECT_EQ(scan_report(), reports[0]);
  EXPECT_EQ(test::pcre2_compiles(), kPatterns);
}

}  // namespace
}  // namespace qv::pii
