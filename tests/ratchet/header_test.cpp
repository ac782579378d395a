// The message header codec: the layout the writer produces and what the reader accepts.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "ratchet/header/ratchet_header.hpp"
#include "support/test_support.hpp"

namespace qv::ratchet {
namespace {

using test::to_hex;

// Counting up from 3 and wrapping at 256 gives neighbouring bytes distinct values, so a misplaced
// offset shows in the hex comparisons.
std::array<std::uint8_t, KYBER_PUBLIC_KEY_BYTES> test_public_key() {
  std::array<std::uint8_t, KYBER_PUBLIC_KEY_BYTES> key{};
  std::iota(key.begin(), key.end(), std::uint8_t{3});
  return key;
}

// Starting at 200 keeps the ciphertext bytes different from the key bytes at the same offsets.
std::array<std::uint8_t, KYBER_CIPHERTEXT_BYTES> test_ciphertext() {
  std::array<std::uint8_t, KYBER_CIPHERTEXT_BYTES> ct{};
  std::iota(ct.begin(), ct.end(), std::uint8_t{200});
  return ct;
}

TEST(RatchetHeader, EncodedLayout) {
  const auto pk = test_public_key();
  const auto ct = test_ciphertext();

  // Layout is a flag byte, a 4-byte big-endian message number, a 4-byte previous chain length,
  // then the key. For 258 and 0x01020304 the first 9 bytes are 00, 00000102 and 01020304.
  const auto plain = encode_ratchet_header(258, 0x01020304, pk, std::nullopt);
  ASSERT_EQ(plain.size(), 1193u);
  EXPECT_EQ(to_hex(std::span(plain).first(9)), "000000010201020304");
  EXPECT_EQ(to_hex(std::span(plain).subspan(9)), to_hex(pk));

  // Flag 01 appends the 1088-byte ciphertext after the 1184-byte key, giving 9 + 1184 + 1088 =
  // 2281 bytes.
  const auto with_kem = encode_ratchet_header(0xFFFFFFFFu, 0, pk, KemCiphertextView(ct));
  ASSERT_EQ(with_kem.size(), 2281u);
  EXPECT_EQ(to_hex(std::span(with_kem).first(9)), "01ffffffff00000000");
  EXPECT_EQ(to_hex(std::span(with_kem).subspan(9, 1184)), to_hex(pk));
  EXPECT_EQ(to_hex(std::span(with_kem).subspan(1193)), to_hex(ct));
}

TEST(RatchetHeader, ParseRoundTrip) {
  const auto pk = test_public_key();
  const auto ct = test_ciphertext();
  const auto bytes = encode_ratchet_header(7, 9, pk, KemCiphertextView(ct));
  const auto header = parse_ratchet_header(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->message_number, 7u);
  EXPECT_EQ(header->prev_chain_length, 9u);
  // The parsed key and ciphertext point into the input bytes, so the input must outlive the parsed
  // header.
  EXPECT_EQ(header->sender_public_key.data(), bytes.data() + 9);
  ASSERT_TRUE(header->kem_ciphertext);
  EXPECT_EQ(header->kem_ciphertext->data(), bytes.data() + 1193);
}

// Only bit 0 of the flag byte counts; the length must cover what it announces, and
// anything beyond is accepted.
TEST(RatchetHeader, FlagByteAndLengths) {
  // For example, 0xFE is accepted without a ciphertext because its bit 0 is clear, while 0x01 at
  // 1193 bytes is refused because it announces a ciphertext that would need 2281.
  const struct {
    std::uint8_t flags;
    std::size_t length;
    bool accepted;
    bool has_kem;
  } cases[] = {
      {0x00, 0, false, false},    {0x00, 1192, false, false}, {0x00, 1193, true, false},
      {0xFE, 1193, true, false},  {0x00, 1200, true, false},  {0x01, 1193, false, false},
      {0x01, 2280, false, false}, {0x01, 2281, true, true},   {0x03, 2281, true, true},
      {0xFF, 2290, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int{c.flags} << ", " << c.length << " bytes");
    // The 0xA5 fill puts 0xA5A5A5A5 in bytes 1 to 4, so every accepted case reads that message
    // number.
    std::vector<std::uint8_t> bytes(c.length, 0xA5);
    // The flag byte is set only when there is a byte to set, since the zero-length case has none.
    if (!bytes.empty()) bytes[0] = c.flags;
    const auto header = parse_ratchet_header(bytes);
    ASSERT_EQ(header.has_value(), c.accepted);
    if (!header) continue;
    EXPECT_EQ(header->kem_ciphertext.has_value(), c.has_kem);
    EXPECT_EQ(header->message_number, 0xA5A5A5A5u);
  }
}

}  // namespace
}  // namespace qv::ratchet
