/*
 * AES-256 key wrap and unwrap, done in place on one buffer that holds the integrity block A
 * followed by n data blocks. Wrapping seeds A with KEY_WRAP_IV, copies the key data after it, and
 * runs six rounds of apply_to_pair and the step counter over every data block. Unwrapping runs the
 * same steps in reverse with the decrypting cipher. It accepts the result only when A comes back
 * as KEY_WRAP_IV.
 */
#include "email_crypto/key_wrap.hpp"

#include <algorithm>

#include "platform/aes.hpp"
#include "utils/ct.hpp"

namespace qv::email {

namespace {

using platform::Aes256Block;
using platform::AES_BLOCK_BYTES;
using Block = std::span<std::uint8_t, KEY_WRAP_BLOCK_BYTES>;

// The wrap works in place on A ‖ R1 ‖ … ‖ Rn.
Block integrity_block(std::span<std::uint8_t> buffer) { return buffer.first<KEY_WRAP_BLOCK_BYTES>(); }
// Block i starts at byte 8i. Callers pass i from 1 to n because block 0 is A.
Block data_block(std::span<std::uint8_t> buffer, std::size_t i) {
  return buffer.subspan(i * KEY_WRAP_BLOCK_BYTES).first<KEY_WRAP_BLOCK_BYTES>();
}

// A ^= t, with t a 64-bit big-endian integer.
void xor_step_counter(Block a, std::uint64_t t) {
  // The lowest byte of t goes into A's last byte. For example, t = 259 (0x103) xors 0x03 into a[7]
  // and 0x01 into a[6].
  for (std::size_t k = 0; k < KEY_WRAP_BLOCK_BYTES; ++k)
    a[KEY_WRAP_BLOCK_BYTES - 1 - k] ^= static_cast<std::uint8_t>(t >> (8 * k));
}

// B = AES(A ‖ Ri), then A and Ri take the two halves of B.
void apply_to_pair(Aes256Block& aes, Block a, Block r) {
  // B is a SecretArray because its right half carries key data in the clear during the early
  // steps.
  SecretArray<AES_BLOCK_BYTES> b;
  std::copy(a.begin(), a.end(), b.data());
  std::copy(r.begin(), r.end(), b.data() + KEY_WRAP_BLOCK_BYTES);
  aes.apply(b.span(), b.span());
  std::copy_n(b.data(), KEY_WRAP_BLOCK_BYTES, a.begin());
  std::copy_n(b.data() + KEY_WRAP_BLOCK_BYTES, KEY_WRAP_BLOCK_BYTES, r.begin());
}

void wrap_in_place(KeyEncryptionKey kek, std::span<std::uint8_t> buffer, std::size_t n) {
  Aes256Block aes(kek, Aes256Block::Direction::kEncrypt);
  const Block a = integrity_block(buffer);
  for (std::size_t j = 0; j < KEY_WRAP_ROUNDS; ++j)
    for (std::size_t i = 1; i <= n; ++i) {
      apply_to_pair(aes, a, data_block(buffer, i));
      // The step counter t = n·j + i runs from 1 to 6n. For a 32-byte key (n = 4) the last step is
      // 24.
      xor_step_counter(a, n * j + i);
    }
}

void unwrap_in_place(KeyEncryptionKey kek, std::span<std::uint8_t> buffer, std::size_t n) {
  Aes256Block aes(kek, Aes256Block::Direction::kDecrypt);
  const Block a = integrity_block(buffer);
  for (std::size_t j = KEY_WRAP_ROUNDS; j-- > 0;)
    for (std::size_t i = n; i >= 1; --i) {
      // Rounds and blocks run backwards, and A is xored with t before decrypting, so each wrapping
      // step is undone in reverse order.
      xor_step_counter(a, n * j + i);
      apply_to_pair(aes, a, data_block(buffer, i));
    }
}

bool whole_blocks_of_at_least(std::size_t length, std::size_t blocks) {
  return length % KEY_WRAP_BLOCK_BYTES == 0 && length / KEY_WRAP_BLOCK_BYTES >= blocks;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> aes_key_wrap(KeyEncryptionKey kek, std::span<const std::uint8_t> key_data) {
  if (!whole_blocks_of_at_least(key_data.size(), KEY_WRAP_MIN_KEY_BLOCKS)) return std::nullopt;
  const std::size_t n = key_data.size() / KEY_WRAP_BLOCK_BYTES;
  // The key data is in the clear until the last round: keep the work buffer wiped.
  SecretBytes buffer(KEY_WRAP_BLOCK_BYTES + key_data.size());
  std::copy(KEY_WRAP_IV.begin(), KEY_WRAP_IV.end(), buffer.begin());
  std::copy(key_data.begin(), key_data.end(), buffer.begin() + KEY_WRAP_BLOCK_BYTES);
  wrap_in_place(kek, buffer, n);
  return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
}

std::optional<SecretBytes> aes_key_unwrap(KeyEncryptionKey kek, std::span<const std::uint8_t> wrapped) {
  // A wrapped value is one block longer than its key data, so it needs at least three blocks. For
  // example, 40 bytes give n = 4.
  if (!whole_blocks_of_at_least(wrapped.size(), KEY_WRAP_MIN_KEY_BLOCKS + 1)) return std::nullopt;
  const std::size_t n = wrapped.size() / KEY_WRAP_BLOCK_BYTES - 1;
  SecretBytes buffer(wrapped.begin(), wrapped.end());
  unwrap_in_place(kek, buffer, n);
  // On a mismatch the recovered blocks leave with the buffer, so unverified key data is never
  // returned.
  if (ct::equal_bytes(integrity_block(buffer), KEY_WRAP_IV) != 1) return std::nullopt;
  return SecretBytes(buffer.begin() + KEY_WRAP_BLOCK_BYTES, buffer.end());
}

}  // namespace qv::email
