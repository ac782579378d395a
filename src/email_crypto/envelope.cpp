/*
 * Converts between an EmailEnvelope and its wire bytes, and sizes a sealed envelope before any
 * sealing starts. encode_envelope writes the fields in wire order through a SpanWriter into a
 * buffer of exactly the right length. parse_envelope reads them back as views through a
 * ByteCursor. sealed_envelope_length gives the length that the exports compare with the caller's
 * capacity.
 */
#include "email_crypto/envelope.hpp"

#include "c_api/status.hpp"

namespace qv::email {

void encode_envelope(const EmailEnvelope& envelope, std::span<std::uint8_t> out) {
  SpanWriter writer(out);
  writer.put_u32_length_prefixed(envelope.kem_ciphertext);
  writer.put_u32_length_prefixed(envelope.wrapped_key);
  writer.put(envelope.nonce);
  writer.put(envelope.tag);
  writer.put_u32_length_prefixed(envelope.aad);
  writer.put_u32_length_prefixed(envelope.ciphertext);
  writer.finish();
}

std::optional<EmailEnvelope> parse_envelope(std::span<const std::uint8_t> bytes) noexcept {
  ByteCursor cursor(bytes);
  const auto kem_ciphertext = cursor.take_u32_length_prefixed();
  const auto wrapped_key = cursor.take_u32_length_prefixed();
  const auto nonce = cursor.take_fixed<ENVELOPE_NONCE_BYTES>();
  const auto tag = cursor.take_fixed<ENVELOPE_TAG_BYTES>();
  const auto aad = cursor.take_u32_length_prefixed();
  const auto ciphertext = cursor.take_u32_length_prefixed();
  if (!kem_ciphertext || !wrapped_key || !nonce || !tag || !aad || !ciphertext) return std::nullopt;
  return EmailEnvelope{*kem_ciphertext, *wrapped_key, *nonce, *tag, *aad, *ciphertext};
}

std::optional<std::size_t> sealed_envelope_length(std::size_t pt_len, std::size_t aad_len) noexcept {
  // kRoom is 2147483647 − 1172 = 2147482475. pt_len is checked first so that kRoom − pt_len cannot
  // wrap. aad_len must then fit in what remains, so the sum stays within an int.
  constexpr std::size_t kRoom = capi::MAX_REPORTABLE_BYTES - ENVELOPE_OVERHEAD_BYTES;
  if (pt_len > kRoom || aad_len > kRoom - pt_len) return std::nullopt;
  return ENVELOPE_OVERHEAD_BYTES + aad_len + pt_len;
}

}  // namespace qv::email
