// Known answers for the library's own Kyber-768.
//
// Why the draft-standard vectors apply: the library's key generation is the draft's K-PKE
// key generation with G = SHA3-512(d), and its encryption uses the same coins derivation
// G(m || H(pk)) with m unhashed, so public keys and ciphertexts agree byte for byte. Only
// two choices differ: the last 32 bytes of the secret key hold d instead of z, and the shared
// secret is SHA3-256(K || SHA3-256(ct)) instead of K. Implicit rejection hashes d the same way.
#include <gtest/gtest.h>

#include <array>

#include "kyber768/kem.hpp"
#include "sha3/sha3.hpp"
#include "support/json.hpp"
#include "support/test_support.hpp"

namespace qv::kyber768 {
namespace {

using test::from_hex;
using test::to_hex;

std::array<std::uint8_t, 32> sha3_256(std::span<const std::uint8_t> in) {
  std::array<std::uint8_t, 32> out;
  sha3::sha3_256(in, out);
  return out;
}

std::array<std::uint8_t, 32> hash_concat(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  std::vector<std::uint8_t> in(a.begin(), a.end());
  in.insert(in.end(), b.begin(), b.end());
  return sha3_256(in);
}

TEST(KyberKat, EveryDraftVectorMapsOntoTheLibraryKem) {
  QV_VECTOR_FILE_OR_SKIP(path, "mlkem768_ipd/mlkem768_ipd_kat.txt");
  const auto blocks = test::read_vector_blocks(path);
  ASSERT_EQ(blocks.size(), 100u);
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    SCOPED_TRACE("vector " + std::to_string(n));
    const auto& v = blocks[n];
    const auto d = from_hex(v.at("d"));
    const auto m = from_hex(v.at("m"));
    auto expected_sk = from_hex(v.at("sk"));
    std::copy(d.begin(), d.end(), expected_sk.end() - 32);

    std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
    std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
    kem_keypair(std::span<const std::uint8_t, 32>(d.data(), 32), pk, sk);
    ASSERT_EQ(to_hex(pk), v.at("pk"));
    ASSERT_EQ(to_hex(sk), to_hex(expected_sk));

    std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
    const auto ss = kem_encapsulate(pk, std::span<const std::uint8_t, 32>(m.data(), 32), ct);
    ASSERT_EQ(to_hex(ct), v.at("ct"));
    const auto expected_ss = hash_concat(from_hex(v.at("ss")), sha3_256(ct));
    ASSERT_EQ(to_hex(ss.span()), to_hex(expected_ss));
    ASSERT_EQ(to_hex(kem_decapsulate(ct, sk).span()), to_hex(expected_ss));

    auto flipped = ct;
    flipped[n % flipped.size()] ^= static_cast<std::uint8_t>(1u << (n % 8));
    const auto rejected = hash_concat(d, sha3_256(flipped));
    ASSERT_EQ(to_hex(kem_decapsulate(flipped, sk).span()), to_hex(rejected));
  }
}

// A key whose matrix entry [0][0] needs 576 bytes of SHAKE-128 output: still within the
// fixed 768-byte squeeze.
TEST(KyberKat, UnluckyMatrixSample) {
  QV_VECTOR_FILE_OR_SKIP(path, "mlkem768_ipd/cctv_unluckysample_ML-KEM-768.txt");
  const auto blocks = test::read_vector_blocks(path);
  ASSERT_EQ(blocks.size(), 1u);
  const auto& v = blocks[0];
  const auto d = from_hex(v.at("d"));
  const auto m = from_hex(v.at("m"));
  std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
  kem_keypair(std::span<const std::uint8_t, 32>(d.data(), 32), pk, sk);
  EXPECT_EQ(to_hex(pk), v.at("ek"));
  EXPECT_EQ(to_hex(std::span(sk).first(SECRET_KEY_BYTES - 32)), v.at("dk").substr(0, 2 * (SECRET_KEY_BYTES - 32)));
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
  const auto ss = kem_encapsulate(pk, std::span<const std::uint8_t, 32>(m.data(), 32), ct);
  EXPECT_EQ(to_hex(ct), v.at("c"));
  EXPECT_EQ(to_hex(ss.span()), to_hex(hash_concat(from_hex(v.at("K")), sha3_256(ct))));
}

// Decapsulation keys given directly, with ciphertexts that a faulty comparison would
// accept: one differing only in a zero byte (a string comparison stops there), and ones
// whose last byte of c1 or c2 is zeroed. Only an exact comparison rejects them.
TEST(KyberKat, CiphertextsThatOnlyAnExactComparisonRejects) {
  QV_VECTOR_FILE_OR_SKIP(strcmp_path, "mlkem768_ipd/cctv_strcmp_ML-KEM-768.txt");
  QV_VECTOR_FILE_OR_SKIP(wycheproof_path, "wycheproof/mlkem_768_semi_expanded_decaps_test.json");
  struct Case {
    std::string what;
    std::vector<std::uint8_t> dk, c, expected;
  };
  std::vector<Case> cases;
  const auto strcmp_vector = test::read_vector_blocks(strcmp_path).at(0);
  const auto dk = from_hex(strcmp_vector.at("dk"));
  const auto c = from_hex(strcmp_vector.at("c"));
  cases.push_back({"zero byte", dk, c, {}});

  const auto doc = test::Json::parse(test::read_text_file(wycheproof_path));
  for (const auto& group : doc["testGroups"].array()) {
    for (const auto& t : group["tests"].array()) {
      const auto id = t["tcId"].integer();
      if (id != 1 && id != 8 && id != 9) continue;
      Case k{"wycheproof " + std::to_string(id) + ": " + t["comment"].str(),
             from_hex(t["dk"].str()),
             from_hex(t["c"].str()),
             {}};
      // tcId 1 is an honest ciphertext: the draft's key K becomes SHA3-256(K || H(c)).
      if (id == 1) {
        const auto k_hash = hash_concat(from_hex(t["K"].str()), sha3_256(k.c));
        k.expected.assign(k_hash.begin(), k_hash.end());
      }
      cases.push_back(std::move(k));
    }
  }
  ASSERT_EQ(cases.size(), 4u);
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.expected.empty()) {
      const auto reject = hash_concat(std::span(k.dk).last(32), sha3_256(k.c));
      k.expected.assign(reject.begin(), reject.end());
    }
    EXPECT_EQ(to_hex(kem_decapsulate(k.c, k.dk).span()), to_hex(k.expected));
  }
}

}  // namespace
}  // namespace qv::kyber768
