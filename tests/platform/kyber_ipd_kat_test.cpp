// The draft-standard Kyber-768 behind the C interface, against the published vectors.
#include <gtest/gtest.h>

#include <array>

#include "platform/kyber_ipd.hpp"
#include "support/test_support.hpp"

namespace qv::platform::ipd {
namespace {

using test::from_hex;
using test::to_hex;

TEST(KyberIpdKat, KeyPairEncapsulationAndDecapsulation) {
  QV_VECTOR_FILE_OR_SKIP(path, "mlkem768_ipd/mlkem768_ipd_kat.txt");
  const auto blocks = test::read_vector_blocks(path);
  ASSERT_EQ(blocks.size(), 100u);
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    SCOPED_TRACE("vector " + std::to_string(n));
    const auto& v = blocks[n];
    const auto d = from_hex(v.at("d")), z = from_hex(v.at("z")), m = from_hex(v.at("m"));
    std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
    std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
    ASSERT_EQ(keypair_derand(Seed32(d.data(), 32), Seed32(z.data(), 32), pk, sk), KEM_OK);
    ASSERT_EQ(to_hex(pk), v.at("pk"));
    ASSERT_EQ(to_hex(sk), v.at("sk"));
    std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
    std::array<std::uint8_t, SHARED_SECRET_BYTES> ss, ss2;
    ASSERT_EQ(encapsulate_derand(pk, Seed32(m.data(), 32), ct, ss), KEM_OK);
    ASSERT_EQ(to_hex(ct), v.at("ct"));
    ASSERT_EQ(to_hex(ss), v.at("ss"));
    ASSERT_EQ(decapsulate(sk, ct, ss2), KEM_OK);
    ASSERT_EQ(to_hex(ss2), v.at("ss"));
  }
}

}  // namespace
}  // namespace qv::platform::ipd
