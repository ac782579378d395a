// AES-256 (FIPS 197) single blocks, and AES-256-GCM (NIST SP 800-38D) with a 12-byte nonce
// and a 16-byte tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/openssl_util.hpp"

namespace qv::platform {

inline constexpr std::size_t AES256_KEY_BYTES = 32;
inline constexpr std::size_t AES_BLOCK_BYTES = 16;
inline constexpr std::size_t GCM_NONCE_BYTES = 12;
inline constexpr std::size_t GCM_TAG_BYTES = 16;
// The longest message OpenSSL seals or opens under one nonce: 2^32 - 2 counter blocks.
// Callers check it before they allocate for a message. Associated data has no such limit.
inline constexpr std::uint64_t GCM_MAX_PLAINTEXT_BYTES = (std::uint64_t{1} << 36) - 32;

using AesKey = std::span<const std::uint8_t, AES256_KEY_BYTES>;
using AesBlockIn = std::span<const std::uint8_t, AES_BLOCK_BYTES>;
using AesBlockOut = std::span<std::uint8_t, AES_BLOCK_BYTES>;

// One expanded key, used for many blocks; OpenSSL wipes the schedule when it is released.
class Aes256Block {
 public:
  enum class Direction { kEncrypt, kDecrypt };
  Aes256Block(AesKey key, Direction direction);

  // in and out may be the same block.
  void apply(AesBlockIn in, AesBlockOut out);

 private:
  CipherCtx ctx_;
};

// ciphertext.size() must equal plaintext.size(), and may be the same range (in place). False
// when the message is over the limit.
[[nodiscard]] bool aes256_gcm_encrypt(AesKey key, std::span<const std::uint8_t, GCM_NONCE_BYTES> nonce,
                                      std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plaintext,
                                      std::span<std::uint8_t> ciphertext,
                                      std::span<std::uint8_t, GCM_TAG_BYTES> tag);

// plaintext.size() must equal ciphertext.size(). False when the tag does not verify or the
// message is over the limit; plaintext may then hold unauthenticated bytes and must be
// discarded by the caller.
[[nodiscard]] bool aes256_gcm_decrypt(AesKey key, std::span<const std::uint8_t, GCM_NONCE_BYTES> nonce,
                                      std::span<const std::uint8_t> aad, std::span<const std::uint8_t> ciphertext,
                                      std::span<const std::uint8_t, GCM_TAG_BYTES> tag,
                                      std::span<std::uint8_t> plaintext);

}  // namespace qv::platform
