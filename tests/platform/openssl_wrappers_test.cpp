// The OpenSSL wrappers against Wycheproof (HKDF, HMAC, X25519, AES-GCM) and the published
// single-vector examples, plus the GCM input limit.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/aes.hpp"
#include "platform/kdf.hpp"
#include "platform/x25519.hpp"
#include "support/json.hpp"
#include "support/page_edge.hpp"
#include "support/test_support.hpp"
#include "support/x25519_exchange.hpp"

namespace qv::platform {
namespace {

using test::from_hex;
using test::Json;
using test::to_hex;
using test::x25519;

constexpr std::uint8_t kSentinel = 0xA5;

// Runs check on every test of a Wycheproof file, each under a trace naming its tcId, and
// makes sure none was skipped.
void for_each_wycheproof_test(const std::filesystem::path& path,
                              const std::function<void(const Json& group, const Json& test)>& check) {
  const auto doc = Json::parse(test::read_text_file(path));
  std::int64_t seen = 0;
  for (const auto& group : doc["testGroups"].array()) {
    for (const auto& t : group["tests"].array()) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].integer()) + " " + t["comment"].str());
      check(group, t);
      ++seen;
    }
  }
  EXPECT_EQ(seen, doc["numberOfTests"].integer());
}

template <std::size_t N>
std::span<const std::uint8_t, N> fixed(const std::vector<std::uint8_t>& bytes) {
  EXPECT_EQ(bytes.size(), N);
  return std::span<const std::uint8_t, N>(bytes.data(), N);
}

// Valid: the listed output. Invalid (more than 255 blocks): refused, the output untouched.
TEST(Hkdf, Wycheproof) {
  QV_VECTOR_FILE_OR_SKIP(path, "wycheproof/hkdf_sha256_test.json");
  for_each_wycheproof_test(path, [](const Json&, const Json& t) {
    std::vector<std::uint8_t> okm(static_cast<std::size_t>(t["size"].integer()), kSentinel);
    const bool ok = hkdf(from_hex(t["salt"].str()), from_hex(t["ikm"].str()), from_hex(t["info"].str()), okm);
    if (t["result"].str() == "valid") {
      ASSERT_TRUE(ok);
      EXPECT_EQ(to_hex(okm), t["okm"].str());
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(okm, std::vector<std::uint8_t>(okm.size(), kSentinel));
    }
  });
}

// Tags are truncated to the group's size; invalid cases carry a modified tag.
TEST(HmacSha256, Wycheproof) {
  QV_VECTOR_FILE_OR_SKIP(path, "wycheproof/hmac_sha256_test.json");
  for_each_wycheproof_test(path, [](const Json& group, const Json& t) {
    std::array<std::uint8_t, SHA256_BYTES> tag;
    hmac_sha256(from_hex(t["key"].str()), from_hex(t["msg"].str()), tag);
    const auto truncated = std::span(tag).first(static_cast<std::size_t>(group["tagSize"].integer() / 8));
    EXPECT_EQ(to_hex(truncated) == t["tag"].str(), t["result"].str() == "valid");
  });
}

// Every case but the all-zero results gives the listed shared secret (the acceptable ones
// are twist points and non-canonical u values); the all-zero results are refused. The
// fixed-base public-key path must agree with the exchange with u = 9 for every private key.
TEST(X25519, WycheproofAndThePublicKeyPath) {
  QV_VECTOR_FILE_OR_SKIP(path, "wycheproof/x25519_test.json");
  std::array<std::uint8_t, X25519_KEY_BYTES> base_point{9};
  for_each_wycheproof_test(path, [&](const Json&, const Json& t) {
    const auto secret = from_hex(t["private"].str());
    const auto peer = from_hex(t["public"].str());
    const std::string& shared_hex = t["shared"].str();
    std::array<std::uint8_t, X25519_KEY_BYTES> shared, untouched;
    shared.fill(kSentinel);
    untouched.fill(kSentinel);
    const bool ok = x25519(fixed<X25519_KEY_BYTES>(secret), fixed<X25519_KEY_BYTES>(peer), shared);
    if (shared_hex == std::string(2 * X25519_KEY_BYTES, '0')) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(shared, untouched) << "written despite the refusal";
    } else {
      ASSERT_TRUE(ok);
      EXPECT_EQ(to_hex(shared), shared_hex);
    }

    std::array<std::uint8_t, X25519_KEY_BYTES> fixed_base, variable_base;
    x25519_public_key(fixed<X25519_KEY_BYTES>(secret), fixed_base);
    ASSERT_TRUE(x25519(fixed<X25519_KEY_BYTES>(secret), base_point, variable_base));
    EXPECT_EQ(fixed_base, variable_base);
  });
}

// RFC 7748 section 6.1: the two public keys from their (unclamped) secrets.
TEST(X25519, PublicKeysOfTheRfcExample) {
  const std::pair<const char*, const char*> cases[] = {
      {"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
       "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"},
      {"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
       "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"},
  };
  for (const auto& [secret_hex, public_hex] : cases) {
    const auto secret = from_hex(secret_hex);
    std::array<std::uint8_t, X25519_KEY_BYTES> public_key;
    x25519_public_key(fixed<X25519_KEY_BYTES>(secret), public_key);
    EXPECT_EQ(to_hex(public_key), public_hex);
  }
}

TEST(Aes256Gcm, Wycheproof) {
  QV_VECTOR_FILE_OR_SKIP(path, "wycheproof/aes_gcm_256_iv96_tag128_test.json");
  for_each_wycheproof_test(path, [](const Json&, const Json& t) {
    const auto key = from_hex(t["key"].str()), iv = from_hex(t["iv"].str()), aad = from_hex(t["aad"].str());
    const auto msg = from_hex(t["msg"].str()), ct = from_hex(t["ct"].str()), tag = from_hex(t["tag"].str());
    std::vector<std::uint8_t> opened(ct.size());
    const bool authentic = aes256_gcm_decrypt(fixed<AES256_KEY_BYTES>(key), fixed<GCM_NONCE_BYTES>(iv), aad, ct,
                                              fixed<GCM_TAG_BYTES>(tag), opened);
    if (t["result"].str() != "valid") {
      EXPECT_FALSE(authentic);
      return;
    }
    ASSERT_TRUE(authentic);
    EXPECT_EQ(opened, msg);
    std::vector<std::uint8_t> sealed(msg.size());
    std::array<std::uint8_t, GCM_TAG_BYTES> sealed_tag;
    ASSERT_TRUE(
        aes256_gcm_encrypt(fixed<AES256_KEY_BYTES>(key), fixed<GCM_NONCE_BYTES>(iv), aad, msg, sealed, sealed_tag));
    EXPECT_EQ(to_hex(sealed), t["ct"].str());
    EXPECT_EQ(to_hex(sealed_tag), t["tag"].str());
  });
}

// A message one byte over the limit OpenSSL enforces (2^36 - 32), or associated data over
// GCM's own (2^61 - 1 bytes), is refused before a byte of either is read: the oversized views
// lie on inaccessible address space (a reserved 2^36 bytes; one page for the associated data,
// which no machine could map at that length).
TEST(Aes256Gcm, RefusesInputsOverTheLimitsWithoutReadingThem) {
  static_assert(GCM_MAX_PLAINTEXT_BYTES == (std::uint64_t{1} << 36) - 32);
  static_assert(GCM_MAX_AAD_BYTES == (std::uint64_t{1} << 61) - 1);
  const std::size_t over = GCM_MAX_PLAINTEXT_BYTES + 1;
  void* reserved = ::mmap(nullptr, over, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) GTEST_SKIP() << "cannot reserve 2^36 bytes of address space";
  const std::span<std::uint8_t> huge(static_cast<std::uint8_t*>(reserved), over);
  const test::PageEdge edge({});
  auto* const unreadable = const_cast<std::uint8_t*>(edge.data());
  std::array<std::uint8_t, 16> message{};
  const struct {
    const char* what;
    std::span<const std::uint8_t> aad;
    std::span<std::uint8_t> message;
  } cases[] = {
      {"message over the limit", {}, huge},
      {"associated data of 2^61 bytes", std::span(unreadable, std::size_t{1} << 61), message},
      {"associated data of SIZE_MAX bytes", std::span(unreadable, SIZE_MAX), message},
  };
  const std::array<std::uint8_t, AES256_KEY_BYTES> key{};
  const std::array<std::uint8_t, GCM_NONCE_BYTES> nonce{};
  std::array<std::uint8_t, GCM_TAG_BYTES> tag{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(aes256_gcm_encrypt(key, nonce, c.aad, c.message, c.message, tag));
    EXPECT_FALSE(aes256_gcm_decrypt(key, nonce, c.aad, c.message, tag, c.message));
  }
  ::munmap(reserved, over);
}

// FIPS 197 appendix C.3, both directions, in place.
TEST(Aes256Block, FipsExample) {
  const auto key = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string plain = "00112233445566778899aabbccddeeff", cipher = "8ea2b7ca516745bfeafc49904b496089";
  auto block = from_hex(plain);
  const std::span<std::uint8_t, AES_BLOCK_BYTES> view(block.data(), AES_BLOCK_BYTES);
  Aes256Block(fixed<AES256_KEY_BYTES>(key), Aes256Block::Direction::kEncrypt).apply(view, view);
  EXPECT_EQ(to_hex(block), cipher);
  Aes256Block(fixed<AES256_KEY_BYTES>(key), Aes256Block::Direction::kDecrypt).apply(view, view);
  EXPECT_EQ(to_hex(block), plain);
}

}  // namespace
}  // namespace qv::platform
