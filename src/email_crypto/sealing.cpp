/*
 * Seals a message for a Kyber-768 public key and opens it again. Sealing encapsulates to get a
 * shared secret and derives a key-encryption key from it with HKDF, salted by the first bytes of
 * the KEM ciphertext. It wraps a fresh random 32-byte content key with that key, then encrypts the
 * message under AES-256-GCM with a random nonce. Opening decapsulates the same ciphertext, derives
 * the same key-encryption key, unwraps the content key and decrypts. Callers check the KEM
 * ciphertext's length with sealed_kem_ciphertext before calling open_envelope.
 */
#include "email_crypto/sealing.hpp"

#include <algorithm>

#include "c_api/fault_point.hpp"
#include "platform/aes.hpp"
#include "platform/kdf.hpp"
#include "utils/as_bytes.hpp"
#include "utils/fault.hpp"
#include "utils/random.hpp"

namespace qv::email {

namespace {

namespace ipd = platform::ipd;

std::optional<Key32> unwrap_content_key(const Key32& kek, std::span<const std::uint8_t> wrapped_key) {
  const auto key_data = aes_key_unwrap(kek.span(), wrapped_key);
  // A wrapped key of another length still unwraps, so the size is checked here. For example, 40
  // wrapped bytes give the 32 required.
  if (!key_data || key_data->size() != KEY32_BYTES) return std::nullopt;
  return Key32(std::span<const std::uint8_t, KEY32_BYTES>(key_data->data(), KEY32_BYTES));
}

}  // namespace

Key32 derive_key_encryption_key(ipd::CiphertextIn kem_ciphertext,
                                std::span<const std::uint8_t, KEY32_BYTES> shared_secret) {
  Key32 kek;
  // Sealing and opening take the salt from the same KEM ciphertext, so the key-encryption key is
  // tied to that ciphertext.
  if (!platform::hkdf(kem_ciphertext.first<KEK_SALT_BYTES>(), shared_secret, as_bytes(KEK_LABEL), kek.span()))
    fault("HKDF-SHA256 refused a 32-byte output");
  return kek;
}

std::optional<SealedEnvelope> seal_message(ipd::PublicKeyIn recipient_pk, std::span<const std::uint8_t> plaintext,
                                          std::span<const std::uint8_t> aad, std::span<std::uint8_t> ciphertext) {
  SealedEnvelope envelope;
  envelope.kem_ciphertext.resize(SEALED_KEM_CIPHERTEXT_BYTES);
  const ipd::CiphertextOut kem_ciphertext(envelope.kem_ciphertext.data(), SEALED_KEM_CIPHERTEXT_BYTES);
  Key32 shared_secret;
  if (ipd::encapsulate(recipient_pk, kem_ciphertext, shared_secret.span()) != ipd::KEM_OK)
    fault("Kyber-768 encapsulation failed");
  const Key32 kek = derive_key_encryption_key(kem_ciphertext, shared_secret.span());

  Key32 content_key;
  // A failure to gather randomness returns nothing, which the export reports as -2 rather than
  // raising a fault.
  if (fill_os_random(content_key.span()) != 0) return std::nullopt;
  auto wrapped_key = aes_key_wrap(kek.span(), content_key.span());
  if (!wrapped_key) fault("key wrap refused a 32-byte key");
  envelope.wrapped_key = std::move(*wrapped_key);

  if (fill_os_random(envelope.nonce) != 0) return std::nullopt;
  // The associated data is copied before GCM writes the ciphertext, because the caller's aad may
  // lie in the output buffer being written.
  envelope.aad.assign(aad.begin(), aad.end());
  capi::fault_point("email_encrypt");  // all three secrets held, nothing written yet
  if (!platform::aes256_gcm_encrypt(content_key.span(), envelope.nonce, aad, plaintext, ciphertext, envelope.tag))
    return std::nullopt;
  // A view into the caller's span, which must outlive the envelope so that encode_envelope can
  // read it.
  envelope.ciphertext = ciphertext;
  return envelope;
}

std::optional<ipd::CiphertextIn> sealed_kem_ciphertext(const EmailEnvelope& envelope) noexcept {
  if (envelope.kem_ciphertext.size() != SEALED_KEM_CIPHERTEXT_BYTES) return std::nullopt;
  return ipd::CiphertextIn(envelope.kem_ciphertext.data(), SEALED_KEM_CIPHERTEXT_BYTES);
}

std::optional<SecretBuffer> open_envelope(ipd::SecretKeyIn recipient_sk, ipd::CiphertextIn kem_ciphertext,
                                          const EmailEnvelope& envelope, std::span<const std::uint8_t> aad) {
  Key32 shared_secret;
  ipd::decapsulate(recipient_sk, kem_ciphertext, shared_secret.span());
  // A wrong key or altered ciphertext gives a different key-encryption key, and the unwrap's
  // integrity check below then rejects it.
  const Key32 kek = derive_key_encryption_key(kem_ciphertext, shared_secret.span());
  const auto content_key = unwrap_content_key(kek, envelope.wrapped_key);
  if (!content_key) return std::nullopt;

  SecretBuffer message(envelope.ciphertext.size());
  // GCM authenticates the aad passed in by the caller, not the copy carried in the envelope, so
  // the recipient must supply the sender's associated data.
  if (!platform::aes256_gcm_decrypt(content_key->span(), envelope.nonce, aad, envelope.ciphertext, envelope.tag,
                                    message.span()))
    return std::nullopt;
  capi::fault_point("email_decrypt");  // all three secrets and the message held
  return message;
}

}  // namespace qv::email
