// The ratchet header parser on arbitrary bytes: it reads only what the flag announces, and
// what it reads writes back as the same bytes (with the flag byte reduced to bit 0).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ratchet/header/ratchet_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::ratchet;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto header = parse_ratchet_header(bytes);
  const bool flagged = size > 0 && (data[0] & HEADER_FLAG_KEM) != 0;
  const std::size_t needed = flagged ? RATCHET_HEADER_KEM_BYTES : RATCHET_HEADER_BYTES;
  if (header.has_value() != (size >= needed)) __builtin_trap();
  if (!header) return 0;
  if (header->kem_ciphertext.has_value() != flagged) __builtin_trap();
  const auto again = encode_ratchet_header(header->message_number, header->prev_chain_length,
                                           header->sender_public_key, header->kem_ciphertext);
  if (again.size() != needed || again[0] != (flagged ? 1 : 0) ||
      !std::equal(again.begin() + 1, again.end(), bytes.begin() + 1))
    __builtin_trap();
  return 0;
}
