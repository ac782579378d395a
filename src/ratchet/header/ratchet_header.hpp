// The ratchet message header: the clear part of every message, authenticated as the whole
// associated data of its body. No version, length or checksum; the body's tag covers it.
//
//   offset  bytes  field
//   0       1      flags: bit 0 set when a KEM ciphertext follows; other bits ignored
//   1       4      message_number, big-endian
//   5       4      prev_chain_length, big-endian
//   9       1184   sender_public_key
//   1193    1088   kem_ciphertext (only with bit 0 set)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quorvantis.h"

namespace qv::ratchet {

inline constexpr std::size_t KYBER_PUBLIC_KEY_BYTES = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES;
inline constexpr std::size_t KYBER_CIPHERTEXT_BYTES = QUORVANTIS_KYBER_CIPHERTEXT_BYTES;
inline constexpr std::size_t RATCHET_HEADER_BYTES = QUORVANTIS_RATCHET_HEADER_BYTES;
inline constexpr std::size_t RATCHET_HEADER_KEM_BYTES = QUORVANTIS_RATCHET_HEADER_KEM_BYTES;
inline constexpr std::uint8_t HEADER_FLAG_KEM = 0x01;

static_assert(RATCHET_HEADER_BYTES == 1 + 4 + 4 + KYBER_PUBLIC_KEY_BYTES);
static_assert(RATCHET_HEADER_KEM_BYTES == RATCHET_HEADER_BYTES + KYBER_CIPHERTEXT_BYTES);

using PublicKeyView = std::span<const std::uint8_t, KYBER_PUBLIC_KEY_BYTES>;
using KemCiphertextView = std::span<const std::uint8_t, KYBER_CIPHERTEXT_BYTES>;

// A parsed header. Its views point into the bytes it was parsed from.
struct RatchetHeader {
  std::uint32_t message_number;
  std::uint32_t prev_chain_length;
  PublicKeyView sender_public_key;
  std::optional<KemCiphertextView> kem_ciphertext;  // present exactly when flags bit 0 is set
};

// 1193 bytes, or 2281 with a KEM ciphertext; flags is written as exactly 0x00 or 0x01.
std::vector<std::uint8_t> encode_ratchet_header(std::uint32_t message_number, std::uint32_t prev_chain_length,
                                                PublicKeyView sender_public_key,
                                                std::optional<KemCiphertextView> kem_ciphertext);

// Nothing when the bytes are too short for the fields their flag announces. Bytes beyond
// those fields are ignored here but still belong to the associated data.
std::optional<RatchetHeader> parse_ratchet_header(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace qv::ratchet
