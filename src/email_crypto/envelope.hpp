// The sealed e-mail envelope and its wire format: four 32-bit big-endian length words
// around the variable fields, the nonce and tag at fixed size between them.
//
//   K ‖ kem_ciphertext ‖ W ‖ wrapped_key ‖ nonce (12) ‖ tag (16) ‖ A ‖ aad ‖ M ‖ ciphertext
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "email_crypto/key_wrap.hpp"
#include "platform/aes.hpp"
#include "platform/kyber_ipd.hpp"
#include "quorvantis.h"
#include "utils/byte_cursor.hpp"

namespace qv::email {

inline constexpr std::size_t LENGTH_WORD_BYTES = 4;
inline constexpr std::size_t ENVELOPE_NONCE_BYTES = platform::GCM_NONCE_BYTES;
inline constexpr std::size_t ENVELOPE_TAG_BYTES = platform::GCM_TAG_BYTES;
// What a sealed envelope carries; parsing accepts any lengths, opening insists on these.
inline constexpr std::size_t SEALED_KEM_CIPHERTEXT_BYTES = platform::ipd::CIPHERTEXT_BYTES;
inline constexpr std::size_t SEALED_WRAPPED_KEY_BYTES = KEY32_BYTES + KEY_WRAP_BLOCK_BYTES;
inline constexpr std::size_t ENVELOPE_OVERHEAD_BYTES = QUORVANTIS_ENVELOPE_OVERHEAD_BYTES;
static_assert(ENVELOPE_OVERHEAD_BYTES == 4 * LENGTH_WORD_BYTES + SEALED_KEM_CIPHERTEXT_BYTES +
                                             SEALED_WRAPPED_KEY_BYTES + ENVELOPE_NONCE_BYTES + ENVELOPE_TAG_BYTES);

// One envelope's fields in wire order, as views: into the bytes parsed, or into what
// sealing holds. Nothing in it is secret, and nothing of the envelope is copied to read it.
struct EmailEnvelope {
  std::span<const std::uint8_t> kem_ciphertext;
  std::span<const std::uint8_t> wrapped_key;
  std::span<const std::uint8_t, ENVELOPE_NONCE_BYTES> nonce;
  std::span<const std::uint8_t, ENVELOPE_TAG_BYTES> tag;
  std::span<const std::uint8_t> aad;  // the sender's associated data, for the recipient to read
  std::span<const std::uint8_t> ciphertext;
};

// What sealing makes. The associated data is a copy, since the caller's may lie in the
// output that the envelope is written to; the ciphertext is a view, since sealing encrypts
// straight to where the envelope's bytes will hold it, so a message is copied once at most.
struct SealedEnvelope {
  std::vector<std::uint8_t> kem_ciphertext;
  std::vector<std::uint8_t> wrapped_key;
  std::array<std::uint8_t, ENVELOPE_NONCE_BYTES> nonce{};
  std::array<std::uint8_t, ENVELOPE_TAG_BYTES> tag{};
  std::vector<std::uint8_t> aad;
  std::span<const std::uint8_t> ciphertext;

  EmailEnvelope fields() const noexcept { return {kem_ciphertext, wrapped_key, nonce, tag, aad, ciphertext}; }
};

// Writes the wire form into `out`, which holds exactly its length (sealed_envelope_length
// for a sealed envelope); a ciphertext already standing at its place there is left as it
// is. A field too long for its length word is a fault.
void encode_envelope(const EmailEnvelope& envelope, std::span<std::uint8_t> out);

// The fields in wire order, each length word checked against what remains before its field
// is taken; nothing when one runs past the end. Any lengths are accepted, bytes after the
// ciphertext are ignored, and every field is a view into `bytes`.
std::optional<EmailEnvelope> parse_envelope(std::span<const std::uint8_t> bytes) noexcept;

// The length of the envelope that sealing pt_len and aad_len bytes gives, or nothing when it
// would not fit an int result (which also keeps both lengths within their 32-bit words).
std::optional<std::size_t> sealed_envelope_length(std::size_t pt_len, std::size_t aad_len) noexcept;

}  // namespace qv::email
