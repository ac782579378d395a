// Secrets are gone from the memory a call gives up: the heap blocks it frees and the stack
// it ran on (released_memory.hpp), on the normal path and while an injected fault unwinds
// the call. The secrets are worked out afterwards from the outputs, or from the random bytes
// the call drew (getentropy_control.h records them).
//
// The same tests, built against a wipe that does nothing (planted_no_wipe.cpp), must find
// secrets left behind; that build defines QV_WIPE_PLANTED.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "email_crypto/envelope.hpp"
#include "email_crypto/key_wrap.hpp"
#include "email_crypto/sealing.hpp"
#include "fault_injection.h"
#include "getentropy_control.h"
#include "platform/kyber_ipd.hpp"
#include "quorvantis.h"
#include "released_memory.hpp"

namespace qv::wipe_test {
namespace {

namespace ipd = platform::ipd;

#if defined(QV_WIPE_PLANTED)
constexpr bool kPlanted = true;
#else
constexpr bool kPlanted = false;
#endif

struct Secret {
  std::string what;
  Bytes bytes;
};

// Without wiping, a secret may still be gone: the caller's own key is never copied, and a
// later frame may overwrite a dead one. So the planted build asks only that each call leave
// some secret behind, which shows that its check can fail.
void expect_gone(const Released& released, const std::vector<Secret>& secrets) {
  std::size_t surviving = 0;
  for (const Secret& secret : secrets) {
    const auto places = survivors(released, secret.bytes);
    surviving += places.empty() ? 0 : 1;
    if (kPlanted) {
      if (!places.empty()) std::printf("left behind: %s (%zu places)\n", secret.what.c_str(), places.size());
      continue;
    }
    std::string where;
    for (const auto& place : places) where += "\n  " + place;
    EXPECT_TRUE(places.empty()) << secret.what << " survives:" << where;
  }
  if (kPlanted) {
    EXPECT_GT(surviving, 0u) << "no secret survives although nothing is wiped";
  }
}

Bytes bytes_of(std::span<const std::uint8_t> s) { return Bytes(s.begin(), s.end()); }

// The random bytes of the i-th getentropy call since the last reset.
Bytes drawn(std::size_t i) {
  const unsigned char* bytes = qv_getentropy_call_bytes(i);
  if (bytes == nullptr) {
    ADD_FAILURE() << "getentropy call " << i << " was not recorded";
    return {};
  }
  return Bytes(bytes, bytes + qv_getentropy_call_length(i));
}

// The secret parts of a Kyber-768 secret key: the vector s, and z. The rest is public.
std::vector<Secret> kyber_secret_parts(std::span<const std::uint8_t> sk) {
  return {{"Kyber secret vector", bytes_of(sk.first(poly::POLYVEC_BYTES))},
          {"Kyber rejection value z", bytes_of(sk.subspan(poly::SK_Z_OFFSET, poly::SEED_BYTES))}};
}

// Runs the call with the site armed (when given) and the random source recording.
template <class Call>
Released released_by(const char* fault_site, Call call) {
  qv_getentropy_reset();
  if (fault_site) qv_fault_arm(fault_site, 0);
  ::testing::internal::CaptureStderr();  // the fault report
  Released released = released_during(call);
  (void)::testing::internal::GetCapturedStderr();
  if (fault_site) {
    EXPECT_EQ(qv_fault_fired(), 1u) << fault_site << " was not reached";
  }
  return released;
}

class ReleasedMemory : public ::testing::TestWithParam<bool> {
 protected:
  const char* fault_site(const char* site) const { return GetParam() ? site : nullptr; }
};

TEST_P(ReleasedMemory, HybridKeyGenerationLeavesNoSecret) {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  int status = 1;
  const auto released = released_by(fault_site("composite_keygen"),
                                    [&] { status = quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()); });

  // d and z come from the library's randomness function in one draw; the X25519 secret
  // from OpenSSL's generator, which this test cannot see, so only a finished pair shows it.
  const Bytes dz = drawn(0);
  ASSERT_EQ(dz.size(), 64u);
  std::array<std::uint8_t, ipd::PUBLIC_KEY_BYTES> kyber_pk;
  std::array<std::uint8_t, ipd::SECRET_KEY_BYTES> kyber_sk;
  ipd::keypair_derand(std::span(dz).first<32>(), std::span(dz).last<32>(), kyber_pk, kyber_sk);
  std::vector<Secret> secrets = kyber_secret_parts(kyber_sk);
  secrets.push_back({"Kyber key-generation seed d", bytes_of(std::span(dz).first(32))});
  if (GetParam()) {
    EXPECT_EQ(status, QUORVANTIS_ERR_OPERATION_FAILED);
  } else {
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(std::equal(kyber_sk.begin(), kyber_sk.end(), sk.begin()));
    secrets.push_back({"X25519 secret", bytes_of(std::span(sk).last(32))});
  }
  // The key pair's block was seen: its public key is freed as it stands.
  ASSERT_TRUE(in_released_block(released, kyber_pk));
  expect_gone(released, secrets);
}

TEST_P(ReleasedMemory, EmailSealingLeavesNoSecret) {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  const Bytes message(100, 'm');
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + message.size());
  int status = 0;
  const auto released = released_by(fault_site("email_encrypt"), [&] {
    status = quorvantis_email_encrypt(pk.data(), ipd::PUBLIC_KEY_BYTES, message.data(), message.size(), nullptr, 0,
                                      envelope.data(), envelope.size());
  });
  EXPECT_EQ(status, GetParam() ? QUORVANTIS_ERR_OPERATION_FAILED : static_cast<int>(envelope.size()));

  // The draws in order: the KEM's message m, the content key, the nonce.
  const Bytes m = drawn(0), content_key = drawn(1);
  ASSERT_EQ(m.size(), 32u);
  ASSERT_EQ(content_key.size(), 32u);
  std::array<std::uint8_t, ipd::CIPHERTEXT_BYTES> kem_ct;
  std::array<std::uint8_t, 32> shared_secret;
  ipd::encapsulate_derand(ipd::PublicKeyIn(pk.data(), ipd::PUBLIC_KEY_BYTES), std::span(m).first<32>(), kem_ct,
                          shared_secret);
  const Key32 kek = email::derive_key_encryption_key(kem_ct, shared_secret);
  ASSERT_TRUE(in_released_block(released, kem_ct));
  expect_gone(released, {{"KEM message m", m},
                         {"shared secret", bytes_of(shared_secret)},
                         {"key-encryption key", bytes_of(kek.span())},
                         {"content key", content_key}});
}

TEST_P(ReleasedMemory, EmailOpeningLeavesNoSecret) {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  const Bytes message(100, 'm');
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + message.size()), opened(message.size());
  ASSERT_EQ(quorvantis_email_encrypt(pk.data(), ipd::PUBLIC_KEY_BYTES, message.data(), message.size(), nullptr, 0,
                                     envelope.data(), envelope.size()),
            static_cast<int>(envelope.size()));
  int status = 0;
  const auto released = released_by(fault_site("email_decrypt"), [&] {
    status = quorvantis_email_decrypt(sk.data(), ipd::SECRET_KEY_BYTES, envelope.data(), envelope.size(), nullptr, 0,
                                      opened.data(), opened.size());
  });
  EXPECT_EQ(status, GetParam() ? QUORVANTIS_ERR_OPERATION_FAILED : static_cast<int>(message.size()));

  const auto parsed = *email::parse_envelope(envelope);
  const ipd::CiphertextIn kem_ct(parsed.kem_ciphertext.data(), ipd::CIPHERTEXT_BYTES);
  std::array<std::uint8_t, 32> shared_secret;
  ASSERT_EQ(ipd::decapsulate(ipd::SecretKeyIn(sk.data(), ipd::SECRET_KEY_BYTES), kem_ct, shared_secret), 0);
  const Key32 kek = email::derive_key_encryption_key(kem_ct, shared_secret);
  const auto content_key = email::aes_key_unwrap(kek.span(), parsed.wrapped_key);
  ASSERT_TRUE(content_key.has_value());
  // The call's blocks were seen: the message is staged on the heap (the envelope is read in place).
  ASSERT_TRUE(in_released_block(released, message));
  std::vector<Secret> secrets = kyber_secret_parts(std::span(sk).first(ipd::SECRET_KEY_BYTES));
  secrets.push_back({"shared secret", bytes_of(shared_secret)});
  secrets.push_back({"key-encryption key", bytes_of(kek.span())});
  secrets.push_back({"content key", Bytes(content_key->begin(), content_key->end())});
  expect_gone(released, secrets);
}

INSTANTIATE_TEST_SUITE_P(NormalAndFaultPath, ReleasedMemory, ::testing::Values(false, true),
                         [](const auto& path) { return path.param ? "WhileAFaultUnwinds" : "Normally"; });

}  // namespace
}  // namespace qv::wipe_test
