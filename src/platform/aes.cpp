/*
 * Wraps OpenSSL's EVP interface for AES-256 in two forms: an object that transforms one block at a
 * time with ECB and no padding, and one-shot GCM encryption and decryption. Each cipher is fetched
 * once and kept in a function-local static for the life of the process. Every GCM call builds a
 * fresh context, passes the associated data and then the message through it in int-sized pieces,
 * and finishes by reading or checking the tag. A mismatch between input and output lengths is a
 * fault. Inputs over the GCM limits and OpenSSL failures return false.
 */
#include "platform/aes.hpp"

#include <climits>

#include "utils/fault.hpp"

namespace qv::platform {

namespace {

// EVP lengths are int: feed long inputs in pieces.
constexpr std::size_t kUpdateChunk = std::size_t{1} << 30;

// A function-local static: the fetch runs on the first call only, its initialization is
// thread-safe, and the result is reused afterwards.
const EVP_CIPHER* aes256_ecb() {
  static const EVP_CIPHER* const cipher = fetched<EVP_CIPHER>("AES-256-ECB");
  return cipher;
}

const EVP_CIPHER* aes256_gcm() {
  static const EVP_CIPHER* const cipher = fetched<EVP_CIPHER>("AES-256-GCM");
  return cipher;
}

// Checked before any context is made, so an oversized input costs no OpenSSL work.
bool over_limits(std::span<const std::uint8_t> aad, std::span<const std::uint8_t> message) {
  return aad.size() > GCM_MAX_AAD_BYTES || message.size() > GCM_MAX_PLAINTEXT_BYTES;
}

// Passes in through EVP_CipherUpdate; with out == nullptr the bytes are associated data.
bool update(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> in, std::uint8_t* out) {
  while (!in.empty()) {
    const std::size_t n = in.size() < kUpdateChunk ? in.size() : kUpdateChunk;
    int written = 0;
    // n is at most 2^30, below INT_MAX, so the cast to int keeps its value.
    if (EVP_CipherUpdate(ctx, out, &written, in.data(), static_cast<int>(n)) != 1) return false;
    if (out != nullptr) {
      // GCM writes as many bytes as it is given. A different count is treated as failure.
      if (static_cast<std::size_t>(written) != n) return false;
      out += n;
    }
    in = in.subspan(n);
  }
  return true;
}

// The nonce length has to be set after the cipher is chosen and before the nonce is given, hence
// the two init calls around the ctrl.
CipherCtx gcm_context(AesKey key, std::span<const std::uint8_t, GCM_NONCE_BYTES> nonce, int encrypt) {
  auto ctx = new_cipher_ctx();
  if (EVP_CipherInit_ex2(ctx.get(), aes256_gcm(), nullptr, nullptr, encrypt, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(GCM_NONCE_BYTES), nullptr) != 1 ||
      EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), nonce.data(), encrypt, nullptr) != 1)
    openssl_fault("AES-256-GCM init");
  return ctx;
}

}  // namespace

// With padding off, each apply takes exactly one block and gives back one block. ECB over a single
// block is the raw block cipher.
Aes256Block::Aes256Block(AesKey key, Direction direction) : ctx_(new_cipher_ctx()) {
  const int encrypt = direction == Direction::kEncrypt ? 1 : 0;
  if (EVP_CipherInit_ex2(ctx_.get(), aes256_ecb(), key.data(), nullptr, encrypt, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx_.get(), 0) != 1)
    openssl_fault("AES-256 init");
}

void Aes256Block::apply(AesBlockIn in, AesBlockOut out) {
  int written = 0;
  if (EVP_CipherUpdate(ctx_.get(), out.data(), &written, in.data(), static_cast<int>(AES_BLOCK_BYTES)) != 1 ||
      written != static_cast<int>(AES_BLOCK_BYTES))
    openssl_fault("AES-256 block");
}

bool aes256_gcm_encrypt(AesKey key, std::span<const std::uint8_t, GCM_NONCE_BYTES> nonce,
                        std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plaintext,
                        std::span<std::uint8_t> ciphertext, std::span<std::uint8_t, GCM_TAG_BYTES> tag) {
  // Unequal buffer sizes are a fault in the caller, not a refusal.
  if (ciphertext.size() != plaintext.size()) fault_length_mismatch(plaintext.size(), ciphertext.size());
  if (over_limits(aad, plaintext)) return false;
  auto ctx = gcm_context(key, nonce, 1);
  int tail = 0;
  // The final call writes no output for GCM, and the tag can be read only after it.
  if (!update(ctx.get(), aad, nullptr) || !update(ctx.get(), plaintext, ciphertext.data()) ||
      EVP_CipherFinal_ex(ctx.get(), nullptr, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(GCM_TAG_BYTES), tag.data()) != 1)
    return false;
  return true;
}

bool aes256_gcm_decrypt(AesKey key, std::span<const std::uint8_t, GCM_NONCE_BYTES> nonce,
                        std::span<const std::uint8_t> aad, std::span<const std::uint8_t> ciphertext,
                        std::span<const std::uint8_t, GCM_TAG_BYTES> tag, std::span<std::uint8_t> plaintext) {
  if (ciphertext.size() != plaintext.size()) fault_length_mismatch(ciphertext.size(), plaintext.size());
  if (over_limits(aad, ciphertext)) return false;
  auto ctx = gcm_context(key, nonce, 0);
  int tail = 0;
  // The expected tag must be set before the final call, because that call compares it.
  if (!update(ctx.get(), aad, nullptr) || !update(ctx.get(), ciphertext, plaintext.data()) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(GCM_TAG_BYTES),
                          const_cast<std::uint8_t*>(tag.data())) != 1)
    return false;
  // The final call returns 1 only when the computed tag equals the one given.
  return EVP_CipherFinal_ex(ctx.get(), nullptr, &tail) == 1;
}

}  // namespace qv::platform
