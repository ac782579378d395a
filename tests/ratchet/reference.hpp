// An independent model of the ratchet's derivations, written from RFC 2104 and RFC 5869 on
// OpenSSL's one-shot HMAC, to check the library against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "support/hkdf_reference.hpp"

namespace qv::ratchet::reference {

using Bytes = std::vector<std::uint8_t>;
using Bytes32 = std::array<std::uint8_t, 32>;

using qv::test::hkdf_sha256;
using qv::test::hmac_sha256;

struct Derived {
  Bytes32 first;
  Bytes32 second;
};

// (new root key, chain key)
Derived root_step(std::span<const std::uint8_t> root_key, std::span<const std::uint8_t> shared_secret);
// (message key, next chain key)
Derived chain_step(std::span<const std::uint8_t> chain_key);

struct MessageKeys {
  Bytes32 aes_key;
  std::array<std::uint8_t, 12> nonce;
};
MessageKeys message_keys(std::span<const std::uint8_t> message_key, std::uint32_t message_number);

// AES-256-GCM through OpenSSL's EVP interface: ciphertext || 16-byte tag.
Bytes gcm_seal(const MessageKeys& keys, std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plaintext);
std::optional<Bytes> gcm_open(const MessageKeys& keys, std::span<const std::uint8_t> aad,
                              std::span<const std::uint8_t> body);

}  // namespace qv::ratchet::reference
