// AES-256 key wrap (RFC 3394), in the index-based form of its sections 2.2.1 and 2.2.2.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "utils/secret.hpp"

namespace qv::email {

inline constexpr std::size_t KEY_WRAP_BLOCK_BYTES = 8;
// Key data of fewer than two blocks is not defined for this wrap.
inline constexpr std::size_t KEY_WRAP_MIN_KEY_BLOCKS = 2;
inline constexpr std::size_t KEY_WRAP_ROUNDS = 6;
// The default initial value (RFC 3394, section 2.2.3.1), checked again on unwrapping.
inline constexpr std::array<std::uint8_t, KEY_WRAP_BLOCK_BYTES> KEY_WRAP_IV = {0xA6, 0xA6, 0xA6, 0xA6,
                                                                               0xA6, 0xA6, 0xA6, 0xA6};

using KeyEncryptionKey = std::span<const std::uint8_t, KEY32_BYTES>;

// A ‖ R1 ‖ … ‖ Rn for key data of n whole blocks, n at least 2; nothing for any other length.
std::optional<std::vector<std::uint8_t>> aes_key_wrap(KeyEncryptionKey kek, std::span<const std::uint8_t> key_data);

// R1 ‖ … ‖ Rn, or nothing when the wrapped length is below three blocks or not a whole number
// of blocks, or when the recovered integrity value is not KEY_WRAP_IV. The key data is wiped
// when released.
std::optional<SecretBytes> aes_key_unwrap(KeyEncryptionKey kek, std::span<const std::uint8_t> wrapped);

}  // namespace qv::email
