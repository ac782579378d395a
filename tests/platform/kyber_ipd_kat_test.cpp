// The draft-standard Kyber-768 behind the C interface, against the published vectors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "getentropy_control.h"
#include "platform/kyber_ipd.hpp"
#include "sha3/sha3.hpp"
#include "support/json.hpp"
#include "support/test_support.hpp"

namespace qv::platform::ipd {
namespace {

using test::from_hex;
using test::to_hex;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSentinel = 0xA5;

Seed32 seed(const Bytes& b) { return Seed32(b.data(), 32); }

// K-bar = SHAKE-256(z || c): the draft's implicit-rejection key.
std::string rejection_key(const Bytes& dk, const Bytes& c) {
  Bytes z_c(dk.end() - 32, dk.end());
  z_c.insert(z_c.end(), c.begin(), c.end());
  std::array<std::uint8_t, SHARED_SECRET_BYTES> k;
  sha3::shake256(z_c, k);
  return to_hex(k);
}

std::string decapsulated(const Bytes& dk, const Bytes& c) {
  std::array<std::uint8_t, SHARED_SECRET_BYTES> ss;
  decapsulate(SecretKeyIn(dk.data(), SECRET_KEY_BYTES), CiphertextIn(c.data(), CIPHERTEXT_BYTES), ss);
  return to_hex(ss);
}

// Key pair from d and z, encapsulation from m, decapsulation; the unlucky-sample vector's
// matrix needs more SHAKE-128 output than usual for entry [0][0].
TEST(KyberIpdKat, KeyPairEncapsulationAndDecapsulation) {
  QV_VECTOR_FILE_OR_SKIP(kat_path, "mlkem768_ipd/mlkem768_ipd_kat.txt");
  QV_VECTOR_FILE_OR_SKIP(unlucky_path, "mlkem768_ipd/cctv_unluckysample_ML-KEM-768.txt");
  auto blocks = test::read_vector_blocks(kat_path);
  ASSERT_EQ(blocks.size(), 100u);
  auto unlucky = test::read_vector_blocks(unlucky_path).at(0);
  blocks.push_back({{"d", unlucky.at("d")},
                    {"z", unlucky.at("z")},
                    {"pk", unlucky.at("ek")},
                    {"sk", unlucky.at("dk")},
                    {"m", unlucky.at("m")},
                    {"ct", unlucky.at("c")},
                    {"ss", unlucky.at("K")}});
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    SCOPED_TRACE(n < 100 ? "KAT vector " + std::to_string(n) : std::string("unlucky sample"));
    const auto& v = blocks[n];
    const auto d = from_hex(v.at("d")), z = from_hex(v.at("z")), m = from_hex(v.at("m"));
    std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
    std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
    keypair_derand(seed(d), seed(z), pk, sk);
    ASSERT_EQ(to_hex(pk), v.at("pk"));
    ASSERT_EQ(to_hex(sk), v.at("sk"));
    std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
    std::array<std::uint8_t, SHARED_SECRET_BYTES> ss;
    ASSERT_EQ(encapsulate_derand(pk, seed(m), ct, ss), KEM_OK);
    ASSERT_EQ(to_hex(ct), v.at("ct"));
    ASSERT_EQ(to_hex(ss), v.at("ss"));
    ASSERT_EQ(decapsulated(Bytes(sk.begin(), sk.end()), Bytes(ct.begin(), ct.end())), v.at("ss"));
  }
}

// Decapsulation keys given directly. The CCTV strcmp ciphertext differs from its
// re-encryption only after a zero byte, and Wycheproof's tcIds 8 and 9 only in the last
// byte of c1 or c2: an exact comparison rejects them all. tcIds 6 and 7 corrupt the stored
// hash or the embedded key, which the draft does not check, so they reject too. (tcIds 2-5
// are wrong lengths, which the fixed-size interface cannot express.)
TEST(KyberIpdKat, DecapsulationAndImplicitRejection) {
  QV_VECTOR_FILE_OR_SKIP(strcmp_path, "mlkem768_ipd/cctv_strcmp_ML-KEM-768.txt");
  QV_VECTOR_FILE_OR_SKIP(wycheproof_path, "wycheproof/mlkem_768_semi_expanded_decaps_test.json");
  struct Case {
    std::string what;
    Bytes dk, c;
    std::string expected;
  };
  std::vector<Case> cases;
  const auto strcmp_vector = test::read_vector_blocks(strcmp_path).at(0);
  cases.push_back(
      {"CCTV strcmp", from_hex(strcmp_vector.at("dk")), from_hex(strcmp_vector.at("c")), strcmp_vector.at("K")});
  const auto doc = test::Json::parse(test::read_text_file(wycheproof_path));
  for (const auto& group : doc["testGroups"].array()) {
    for (const auto& t : group["tests"].array()) {
      const auto id = t["tcId"].integer();
      if (id < 1 || (id > 1 && id < 6) || id > 9) continue;
      Case k{"wycheproof " + std::to_string(id) + ": " + t["comment"].str(), from_hex(t["dk"].str()),
             from_hex(t["c"].str()), t.has("K") ? t["K"].str() : std::string()};
      if (k.expected.empty()) k.expected = rejection_key(k.dk, k.c);
      cases.push_back(std::move(k));
    }
  }
  ASSERT_EQ(cases.size(), 6u);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(decapsulated(k.dk, k.c), k.expected);
  }
}

// Each CCTV modulus key holds one 12-bit value in q..4095; encapsulation refuses all of
// them without writing. The file is gzip, read through a gzip child process.
TEST(KyberIpdKat, EncapsulationRefusesKeysWithValuesOfQOrMore) {
  QV_VECTOR_FILE_OR_SKIP(path, "mlkem768_ipd/cctv_modulus_ML-KEM-768.txt.gz");
  const std::string command = "gzip -dc '" + path.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe) << command;
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) text.append(chunk, n);
  ASSERT_EQ(::pclose(pipe.release()), 0) << command;

  const std::array<std::uint8_t, 32> m{1};
  std::size_t refused = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const auto key = from_hex(std::string_view(text).substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
    ASSERT_EQ(key.size(), PUBLIC_KEY_BYTES);
    SCOPED_TRACE(refused);
    const PublicKeyIn pk(key.data(), PUBLIC_KEY_BYTES);
    std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
    std::array<std::uint8_t, SHARED_SECRET_BYTES> ss;
    ct.fill(kSentinel);
    ss.fill(kSentinel);
    EXPECT_EQ(encapsulate_derand(pk, m, ct, ss), KEM_INVALID_PUBLIC_KEY);
    EXPECT_EQ(encapsulate(pk, ct, ss), KEM_INVALID_PUBLIC_KEY);
    EXPECT_TRUE(std::all_of(ct.begin(), ct.end(), [](std::uint8_t b) { return b == kSentinel; }));
    EXPECT_TRUE(std::all_of(ss.begin(), ss.end(), [](std::uint8_t b) { return b == kSentinel; }));
    ++refused;
  }
  EXPECT_EQ(refused, 780u);
}

// d and z come from one 64-byte draw through the callback, m from one of 32; the fresh keys
// round-trip, and a changed ciphertext decapsulates to its rejection key.
TEST(KyberIpd, DrawsItsRandomnessThroughTheCallback) {
  qv_getentropy_reset();
  std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
  keypair(pk, sk);
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
  std::array<std::uint8_t, SHARED_SECRET_BYTES> ss;
  ASSERT_EQ(encapsulate(pk, ct, ss), KEM_OK);
  ASSERT_EQ(qv_getentropy_calls(), 2u);
  EXPECT_EQ(qv_getentropy_call_length(0), 64u);
  EXPECT_EQ(qv_getentropy_call_length(1), 32u);
  qv_getentropy_reset();

  const Bytes dk(sk.begin(), sk.end());
  Bytes c(ct.begin(), ct.end());
  EXPECT_EQ(decapsulated(dk, c), to_hex(ss));
  c[100] ^= 1;
  EXPECT_EQ(decapsulated(dk, c), rejection_key(dk, c));
}

}  // namespace
}  // namespace qv::platform::ipd
