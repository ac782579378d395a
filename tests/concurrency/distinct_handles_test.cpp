// Every export at once on several threads, each thread with handles of its own. The exports
// share no mutable state but the PII table, which is only read once built, so under
// ThreadSanitizer (scripts/test.sh runs this suite in a build with it) nothing may race,
// and every result must still hold.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "quorvantis.h"
#include "ratchet/conversation.hpp"

namespace {

using qv::ratchet::test::Bytes;
using qv::ratchet::test::handshake;
using qv::ratchet::test::receive;
using qv::ratchet::test::send;

constexpr int kThreads = 4;
constexpr int kRounds = 4;

void ratchet_conversation(int round) {
  auto c = handshake();
  const std::string tag = std::to_string(round);
  const auto b0 = send(c.bob.get(), "b0 " + tag), b1 = send(c.bob.get(), "b1 " + tag);
  EXPECT_EQ(receive(c.alice.get(), b1).text, "b1 " + tag);
  EXPECT_EQ(receive(c.alice.get(), b0).text, "b0 " + tag);  // from the skipped keys
  EXPECT_EQ(receive(c.bob.get(), send(c.alice.get(), "a0 " + tag)).text, "a0 " + tag);  // the KEM step

  Ratchet* holder = quorvantis_ratchet_new();
  ASSERT_NE(holder, nullptr);
  Bytes key(QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  EXPECT_EQ(quorvantis_ratchet_get_public_key(holder, key.data()), QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  quorvantis_ratchet_free(holder);
}

void hybrid_keys_and_email() {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  const Bytes message = {'m', 'a', 'i', 'l'};
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + message.size()), opened(message.size());
  ASSERT_EQ(quorvantis_email_encrypt(pk.data(), QUORVANTIS_KYBER_PUBLIC_KEY_BYTES, message.data(), message.size(),
                                     nullptr, 0, envelope.data(), envelope.size()),
            static_cast<int>(envelope.size()));
  ASSERT_EQ(quorvantis_email_decrypt(sk.data(), QUORVANTIS_KYBER_SECRET_KEY_BYTES, envelope.data(), envelope.size(),
                                     nullptr, 0, opened.data(), opened.size()),
            static_cast<int>(message.size()));
  EXPECT_EQ(opened, message);

  Bytes master_key(QUORVANTIS_SRTP_MASTER_KEY_BYTES), master_salt(QUORVANTIS_SRTP_MASTER_SALT_BYTES);
  EXPECT_EQ(quorvantis_derive_srtp_keys(sk.data(), master_key.data(), master_salt.data()), 0);
}

// The one shared table, searched by every thread at once.
void pii_scan() {
  const std::string text = "Card 4000-1234-5678-9017, SSN 123-45-6789";
  const std::string filter = "us";
  Bytes out(4096);
  const int length = quorvantis_pii_scan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                         reinterpret_cast<const std::uint8_t*>(filter.data()), filter.size(),
                                         out.data(), out.size());
  ASSERT_GT(length, 0);
  const std::string report(out.begin(), out.begin() + length);
  EXPECT_NE(report.find("\"pattern_id\":\"us_ssn\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"pattern_id\":\"us_credit_card\""), std::string::npos) << report;
}

TEST(DistinctHandles, EveryExportRunsConcurrentlyOnHandlesOfItsOwn) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&start] {
      start.arrive_and_wait();  // all threads enter the library together
      for (int round = 0; round < kRounds; ++round) {
        ratchet_conversation(round);
        hybrid_keys_and_email();
        pii_scan();
      }
    });
  for (auto& thread : threads) thread.join();
}

}  // namespace
