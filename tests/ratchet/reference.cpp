/*
 * Implements the reference peer's key derivations and AES-256-GCM. root_step turns a root key and
 * a KEM shared secret into a new root key and a chain key. chain_step turns a chain key into a
 * message key and the next chain key. message_keys expands one message key into an AES key and a
 * nonce bound to the message number. gcm_seal and gcm_open run on those keys through one shared
 * context builder, which takes in the associated data before any message bytes. Set-up failures
 * throw; a message that fails to open gives nullopt.
 */
#include "ratchet/reference.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "utils/owner.hpp"

namespace qv::ratchet::reference {

namespace {

// Copies exactly the first 32 bytes, so the span must hold at least 32; longer input is cut short,
// not refused.
Bytes32 to_array(std::span<const std::uint8_t> bytes) {
  Bytes32 out{};
  std::copy_n(bytes.begin(), out.size(), out.begin());
  return out;
}

}  // namespace

Derived root_step(std::span<const std::uint8_t> root_key, std::span<const std::uint8_t> shared_secret) {
  // 64 bytes of HKDF-SHA256 output: bytes 0..31 become the new root key and bytes 32..63 the chain
  // key.
  const Bytes okm = hkdf_sha256(root_key, shared_secret, "PQRatchetRootKDF_v1", 64);
  return {to_array(std::span(okm).first(32)), to_array(std::span(okm).subspan(32))};
}

Derived chain_step(std::span<const std::uint8_t> chain_key) {
  const std::uint8_t one = 0x01, two = 0x02;
  // Both outputs are keyed by the same chain key and differ only in the one-byte input: 0x01 gives
  // the message key, 0x02 the next chain key.
  return {to_array(hmac_sha256(chain_key, std::span(&one, 1))), to_array(hmac_sha256(chain_key, std::span(&two, 1)))};
}

MessageKeys message_keys(std::span<const std::uint8_t> message_key, std::uint32_t message_number) {
  const Bytes32 zeros{};
  // 44 bytes: 32 for the AES key and 12 for the nonce.
  const Bytes okm = hkdf_sha256(zeros, message_key, "PQRatchetMsgKey_v1", 44);
  MessageKeys keys{to_array(okm), {}};
  std::copy_n(okm.begin() + 32, 12, keys.nonce.begin());
  // XORs the message number big-endian into nonce bytes 8..11, so the nonce differs per number.
  // For number 0x00000102, bytes 8 and 9 are unchanged, byte 10 gets ^0x01 and byte 11 gets ^0x02.
  for (int i = 0; i < 4; ++i)
    keys.nonce[static_cast<std::size_t>(8 + i)] ^= static_cast<std::uint8_t>(message_number >> (24 - 8 * i));
  return keys;
}

namespace {

constexpr int kTagBytes = 16;
// 2^30 fits in an int, which is the type of EVP_CipherUpdate's length.
constexpr std::size_t kAadPiece = std::size_t{1} << 30;

using CipherCtx = Owner<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

CipherCtx gcm_context(const MessageKeys& keys, std::span<const std::uint8_t> aad, int encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, keys.aes_key.data(), keys.nonce.data(), encrypt) != 1)
    throw std::runtime_error("OpenSSL AES-GCM set-up failed");
  // In pieces an int can count: associated data may be longer.
  for (std::size_t at = 0; at < aad.size(); at += kAadPiece) {
    int ignored = 0;
    const std::size_t n = std::min(kAadPiece, aad.size() - at);
    // A null output buffer makes this update associated data. A 2^31+5-byte input goes in as three
    // updates of 2^30, 2^30 and 5 bytes. Empty associated data skips the loop entirely.
    if (EVP_CipherUpdate(ctx.get(), nullptr, &ignored, aad.data() + at, static_cast<int>(n)) != 1)
      throw std::runtime_error("OpenSSL AES-GCM associated data refused");
  }
  return ctx;
}

}  // namespace

Bytes gcm_seal(const MessageKeys& keys, std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plaintext) {
  auto ctx = gcm_context(keys, aad, 1);
  Bytes body(plaintext.size() + kTagBytes);
  int written = 0, tail = 0;
  // GCM writes its ciphertext during the update, and the final call adds nothing. The tag is
  // therefore read into the last 16 bytes, right after plaintext.size() bytes of ciphertext.
  if (EVP_CipherUpdate(ctx.get(), body.data(), &written, plaintext.data(), static_cast<int>(plaintext.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), body.data() + written, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body.data() + plaintext.size()) != 1)
    throw std::runtime_error("OpenSSL AES-GCM encryption failed");
  return body;
}

std::optional<Bytes> gcm_open(const MessageKeys& keys, std::span<const std::uint8_t> aad,
                              std::span<const std::uint8_t> body) {
  // A body too short to hold a tag is refused before any OpenSSL call.
  if (body.size() < kTagBytes) return std::nullopt;
  auto ctx = gcm_context(keys, aad, 0);
  const std::size_t length = body.size() - kTagBytes;
  Bytes plaintext(length);
  Bytes tag(body.end() - kTagBytes, body.end());
  int written = 0, tail = 0;
  // The expected tag must be set before the final call, which checks it; a mismatch makes the
  // final call fail and gives nullopt.
  if (EVP_CipherUpdate(ctx.get(), plaintext.data(), &written, body.data(), static_cast<int>(length)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), plaintext.data() + written, &tail) != 1)
    return std::nullopt;
  return plaintext;
}

}  // namespace qv::ratchet::reference
