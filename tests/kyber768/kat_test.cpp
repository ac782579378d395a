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
#include "platform/sha3.hpp"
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

}  // namespace
}  // namespace qv::kyber768
