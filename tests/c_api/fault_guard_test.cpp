// A fault inside a guarded export, raised through the test-only hook: the export returns -2
// with its outputs untouched, the report names the point of the fault, and the library
// keeps working.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "quorvantis.h"

namespace {

// Both outputs are prefilled with this byte, so untouched() can tell whether the export wrote
// anything.
constexpr std::uint8_t kSentinel = 0xA5;

struct Outputs {
  std::vector<std::uint8_t> a, b;
  // True only while every byte of both a and b still holds the sentinel.
  bool untouched() const {
    for (auto* buffer : {&a, &b})
      for (std::uint8_t byte : *buffer)
        if (byte != kSentinel) return false;
    return true;
  }
};

// site is the name given to qv_fault_arm, source_file is expected in the report's first line, and
// a_bytes and b_bytes size the two outputs.
struct GuardedCase {
  const char* site;
  const char* source_file;
  std::size_t a_bytes, b_bytes;
  std::function<int(Outputs&)> call;
};

// First byte 7, the rest zero; any fixed secret works here.
const std::uint8_t kSecret[QUORVANTIS_SHARED_SECRET_BYTES] = {7};

const GuardedCase kCases[] = {
    {"composite_keygen", "src/c_api/composite.cpp", QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES,
     QUORVANTIS_HYBRID_SECRET_KEY_BYTES,
     [](Outputs& o) { return quorvantis_composite_keygen(o.a.data(), o.a.size(), o.b.data(), o.b.size()); }},
    {"derive_srtp_keys", "src/c_api/composite.cpp", QUORVANTIS_SRTP_MASTER_KEY_BYTES, QUORVANTIS_SRTP_MASTER_SALT_BYTES,
     [](Outputs& o) { return quorvantis_derive_srtp_keys(kSecret, o.a.data(), o.b.data()); }},
};

TEST(FaultGuard, FaultReturnsOperationFailedAndTheNextCallWorks) {
  for (const GuardedCase& c : kCases) {
    SCOPED_TRACE(c.site);
    Outputs out{std::vector<std::uint8_t>(c.a_bytes, kSentinel), std::vector<std::uint8_t>(c.b_bytes, kSentinel)};

    qv_fault_arm(c.site, 0);
    ::testing::internal::CaptureStderr();
    // Standard error is captured around the call so that the report can be checked.
    EXPECT_EQ(c.call(out), QUORVANTIS_ERR_OPERATION_FAILED);
    const std::string report = ::testing::internal::GetCapturedStderr();
    // A fired count of 1 shows the -2 came from the injected fault and not from some other
    // failure.
    ASSERT_EQ(qv_fault_fired(), 1u) << "the site was never reached";
    EXPECT_TRUE(out.untouched());
    // The first line has the form "thread '<name>' faulted at file:line:column: text". The line
    // and column are not checked; the start checks the thread and file, and the end checks the
    // text.
    const std::string first_line = report.substr(0, report.find('\n'));
    EXPECT_TRUE(first_line.starts_with(std::string("thread 'main' faulted at ") + c.source_file + ":")) << report;
    EXPECT_TRUE(first_line.ends_with(std::string(": injected fault at ") + c.site)) << report;

    // The second call is made without arming and must succeed and write its outputs, which shows
    // the library still works after the fault.
    EXPECT_EQ(c.call(out), 0);
    EXPECT_FALSE(out.untouched());
  }
}

}  // namespace
