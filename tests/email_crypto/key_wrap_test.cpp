// AES-256 key wrap against RFC 3394 and Wycheproof, and the envelope length bound.
#include "email_crypto/key_wrap.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "c_api/status.hpp"
#include "email_crypto/envelope.hpp"
#include "support/json.hpp"
#include "support/test_support.hpp"

namespace qv::email {
namespace {

using test::from_hex;
using test::to_hex;

KeyEncryptionKey as_kek(const std::vector<std::uint8_t>& bytes) { return KeyEncryptionKey(bytes.data(), KEY32_BYTES); }

// RFC 3394 section 4.6: 256 bits of key data with a 256-bit KEK.
TEST(AesKeyWrap, Rfc3394Section4_6) {
  const auto kek = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const auto key_data = from_hex("00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f");
  const std::string expected = "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21";

  const auto wrapped = aes_key_wrap(as_kek(kek), key_data);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(to_hex(*wrapped), expected);
  const auto unwrapped = aes_key_unwrap(as_kek(kek), *wrapped);
  ASSERT_TRUE(unwrapped);
  EXPECT_EQ(to_hex(*unwrapped), to_hex(key_data));

  // Every bit of the wrapped key feeds the integrity value.
  for (std::size_t i = 0; i < wrapped->size(); ++i) {
    auto damaged = *wrapped;
    damaged[i] ^= 0x01;
    EXPECT_FALSE(aes_key_unwrap(as_kek(kek), damaged)) << "byte " << i;
  }
}

// Valid: wrap gives ct and unwrap gives msg back (16 to 384 bytes of key data, the last with
// step counters above 255). Invalid: unwrap refuses ct, and wrap either refuses msg or does
// not give ct. The one acceptable case wraps 8 bytes, which this wrap does not define.
TEST(AesKeyWrap, Wycheproof) {
  QV_VECTOR_FILE_OR_SKIP(path, "wycheproof/aes_wrap_256_test.json");
  const auto doc = test::Json::parse(test::read_text_file(path));
  std::size_t checked = 0;
  for (const auto& group : doc["testGroups"].array()) {
    ASSERT_EQ(group["keySize"].integer(), 256);
    for (const auto& t : group["tests"].array()) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].integer()) + " " + t["comment"].str());
      const auto key = from_hex(t["key"].str());
      const auto msg = from_hex(t["msg"].str());
      const auto ct = from_hex(t["ct"].str());
      const std::string& result = t["result"].str();
      ASSERT_EQ(key.size(), KEY32_BYTES);
      const auto wrapped = aes_key_wrap(as_kek(key), msg);
      const auto unwrapped = aes_key_unwrap(as_kek(key), ct);
      if (result == "valid") {
        ASSERT_TRUE(wrapped);
        EXPECT_EQ(to_hex(*wrapped), t["ct"].str());
        ASSERT_TRUE(unwrapped);
        EXPECT_EQ(to_hex(*unwrapped), t["msg"].str());
      } else if (result == "invalid") {
        EXPECT_FALSE(unwrapped);
        if (wrapped) {
          EXPECT_NE(to_hex(*wrapped), t["ct"].str());
        }
      } else {
        ASSERT_EQ(msg.size(), KEY_WRAP_BLOCK_BYTES);
        EXPECT_FALSE(wrapped);
        EXPECT_FALSE(unwrapped);
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, static_cast<std::size_t>(doc["numberOfTests"].integer()));
}

// The largest envelope is the largest int; the sum must not wrap around.
TEST(SealedEnvelopeLength, BoundAtTheLargestReportableLength) {
  constexpr std::size_t kMax = capi::MAX_REPORTABLE_BYTES;
  constexpr std::size_t kRoom = kMax - ENVELOPE_OVERHEAD_BYTES;
  constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
  struct Case {
    std::size_t pt_len, aad_len;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {0, 0, ENVELOPE_OVERHEAD_BYTES},
      {5, 3, 1180},
      {kRoom, 0, kMax},
      {0, kRoom, kMax},
      {kRoom - 7, 7, kMax},
      {kRoom + 1, 0, std::nullopt},
      {0, kRoom + 1, std::nullopt},
      {kRoom - 7, 8, std::nullopt},
      {std::size_t{1} << 32, 0, std::nullopt},
      {0, std::size_t{1} << 32, std::nullopt},
      {kHuge, kHuge, std::nullopt},
      {kHuge - ENVELOPE_OVERHEAD_BYTES + 1, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sealed_envelope_length(c.pt_len, c.aad_len), c.expected) << c.pt_len << " + " << c.aad_len;
}

}  // namespace
}  // namespace qv::email
