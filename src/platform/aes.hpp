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
// The longest message sealed or opened under one nonce: 2^32 - 2 counter blocks (NIST SP
// 800-38D, section 5.2.1.1; OpenSSL enforces the same). Callers check it before they allocate
// for a message.
inline constexpr std::uint64_t GCM_MAX_PLAINTEXT_BYTES = (std::uint64_t{1} << 36) - 32;
// The longest associated data: 2^64 - 1 bits (the same section), so 2^61 - 1 whole bytes.
// OpenSSL refuses more too, but only once it has hashed its way there; both functions below
// refuse it before a byte is read. Anything shorter, however long, is authenticated.
inline constexpr std::uint64_t GCM_MAX_AAD_BYTES = (std::uint64_t{1} << 61) - 1;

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

// ciphertext.size() must equal plaintext.size(), and may be the same range (in place). False,
// before anything is read, when the message or the associated data is over its limit.
[[nodiscard]] bool aes256_gcm_encrypt(AesKey key, std::span<const std::uint8_t, GCM_NONCE_BYTES> nonce,
                                      std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plaintext,
                                      std::span<std::uint8_t> ciphertext,
                                      std::span<std::uint8_t, GCM_TAG_BYTES> tag);

// plaintext.size() must equal ciphertext.size(). False when the tag does not verify, and
// before anything is read when the message or the associated data is over its limit; after a
// failed tag, plaintext holds the decrypted but unauthenticated bytes, which the caller must
// discard (and wipe, if the genuine message would have been secret).
[[nodiscard]] bool aes256_gcm_decrypt(AesKey key, std::span<const std::uint8_t, GCM_NONCE_BYTES> nonce,
                                      std::span<const std::uint8_t> aad, std::span<const std::uint8_t> ciphertext,
                                      std::span<const std::uint8_t, GCM_TAG_BYTES> tag,
                                      std::span<std::uint8_t> plaintext);

}  // namespace qv::platform
