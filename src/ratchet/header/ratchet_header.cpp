/*
 * Encodes and parses the ratchet message header: a flag byte, two big-endian counters, the
 * sender's public key and an optional KEM ciphertext. parse_ratchet_header returns views into its
 * input, so the input bytes must outlive the result.
 */
#include "ratchet/header/ratchet_header.hpp"

#include "utils/byte_cursor.hpp"

namespace qv::ratchet {

std::vector<std::uint8_t> encode_ratchet_header(std::uint32_t message_number, std::uint32_t prev_chain_length,
                                                PublicKeyView sender_public_key,
                                                std::optional<KemCiphertextView> kem_ciphertext) {
  // The buffer is sized by whether a ciphertext is given: 1193 bytes without one, 2281 with one.
  std::vector<std::uint8_t> header(kem_ciphertext ? RATCHET_HEADER_KEM_BYTES : RATCHET_HEADER_BYTES);
  SpanWriter writer(header);
  writer.put_u8(kem_ciphertext ? HEADER_FLAG_KEM : 0x00);
  writer.put_u32_be(message_number);
  writer.put_u32_be(prev_chain_length);
  writer.put(sender_public_key);
  if (kem_ciphertext) writer.put(*kem_ciphertext);
  writer.finish();
  return header;
}

std::optional<RatchetHeader> parse_ratchet_header(std::span<const std::uint8_t> bytes) noexcept {
  ByteCursor cursor(bytes);
  const auto flags = cursor.read_u8();
  const auto message_number = cursor.read_u32_be();
  const auto prev_chain_length = cursor.read_u32_be();
  const auto sender_public_key = cursor.take_fixed<KYBER_PUBLIC_KEY_BYTES>();
  // All four fields are checked together, so any missing field makes the whole parse return
  // nothing.
  if (!flags || !message_number || !prev_chain_length || !sender_public_key) return std::nullopt;

  RatchetHeader header{*message_number, *prev_chain_length, *sender_public_key, std::nullopt};
  // Only bit 0 is tested, so flags 0x03 also expects a ciphertext.
  if ((*flags & HEADER_FLAG_KEM) != 0) {
    const auto kem_ciphertext = cursor.take_fixed<KYBER_CIPHERTEXT_BYTES>();
    if (!kem_ciphertext) return std::nullopt;
    header.kem_ciphertext = *kem_ciphertext;
  }
  return header;
}

}  // namespace qv::ratchet
