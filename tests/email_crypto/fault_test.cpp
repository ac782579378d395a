// A fault inside either e-mail export, raised through the test-only hook at the point where
// all three secrets are held: -2, nothing written, the report names the point, and the next
// call works. The sanitizer build also checks that the unwinding leaks nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "quorvantis.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kSentinel = 0xA5;

bool untouched(const Bytes& b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == kSentinel; });
}

// Runs call with the site armed; returns its status after checking the fault was raised there.
template <class Call>
int with_fault_at(const char* site, Call call) {
  qv_fault_arm(site, 0);
  ::testing::internal::CaptureStderr();
  const int status = call();
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(qv_fault_fired(), 1u) << site << " was never reached";
  EXPECT_NE(report.find("src/email_crypto/sealing.cpp:"), std::string::npos) << report;
  EXPECT_NE(report.find(std::string("injected fault at ") + site), std::string::npos) << report;
  return status;
}

TEST(EmailFault, FaultWithTheSecretsHeldReturnsOperationFailedAndTheNextCallWorks) {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  const Bytes message = {'h', 'e', 'l', 'l', 'o'}, aad = {'a', 'b', 'c'};
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + 8, kSentinel);
  auto seal = [&] {
    return quorvantis_email_encrypt(pk.data(), QUORVANTIS_KYBER_PUBLIC_KEY_BYTES, message.data(), message.size(),
                                    aad.data(), aad.size(), envelope.data(), envelope.size());
  };

  EXPECT_EQ(with_fault_at("email_encrypt", seal), QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(untouched(envelope));
  const int sealed = seal();
  ASSERT_EQ(sealed, 1180);

  Bytes opened(message.size(), kSentinel);
  auto open = [&] {
    return quorvantis_email_decrypt(sk.data(), QUORVANTIS_KYBER_SECRET_KEY_BYTES, envelope.data(),
                                    static_cast<std::size_t>(sealed), aad.data(), aad.size(), opened.data(),
                                    opened.size());
  };
  EXPECT_EQ(with_fault_at("email_decrypt", open), QUORVANTIS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(untouched(opened));
  ASSERT_EQ(open(), 5);
  EXPECT_EQ(opened, message);
}

}  // namespace
