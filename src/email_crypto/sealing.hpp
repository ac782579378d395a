// The cryptographic steps of sealing and opening an envelope. The three per-call secrets
// (the KEM shared secret, the key-encryption key and the content key) live only inside these
// functions, and the opened message in a buffer of its own until the export copies it out;
// all of them in holders that wipe them on every way out, a fault unwinding included. Both
// run only inside a guarded export.
#pragma once

#include <optional>
#include <span>

#include "email_crypto/envelope.hpp"
#include "platform/kyber_ipd.hpp"
#include "utils/secret.hpp"

namespace qv::email {

// The HKDF-SHA256 info label of the key-encryption key.
inline constexpr std::string_view KEK_LABEL = "QuorvantisEmailKEK_v1";
// The HKDF salt: the start of the KEM ciphertext.
inline constexpr std::size_t KEK_SALT_BYTES = 32;

// HKDF-SHA256(salt = the first 32 ciphertext bytes, ikm = the shared secret, KEK_LABEL).
Key32 derive_key_encryption_key(platform::ipd::CiphertextIn kem_ciphertext,
                                std::span<const std::uint8_t, KEY32_BYTES> shared_secret);

// Encapsulates to the key, wraps a fresh content key and encrypts the message under it into
// `ciphertext`, as long as the message: the place in the caller's output where the envelope
// holds it, or a buffer of its own. Nothing is written there before every step that can
// fail has passed (GCM refuses an input before writing any of it). Nothing when the
// operating system's random source fails or GCM refuses the input; a refusal by the KEM is
// a fault.
std::optional<SealedEnvelope> seal_message(platform::ipd::PublicKeyIn recipient_pk,
                                          std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad,
                                          std::span<std::uint8_t> ciphertext);

// The KEM ciphertext of an envelope as sealed, or nothing when its length is not that.
std::optional<platform::ipd::CiphertextIn> sealed_kem_ciphertext(const EmailEnvelope& envelope) noexcept;

// The authenticated message, or nothing when the key does not unwrap to a 32-byte content
// key, the associated data is beyond GCM's limit, or GCM does not verify under the caller's
// associated data. The message is wiped when released, also when the caller discards it
// (no room for it) and when GCM has decrypted it but found the tag wrong.
std::optional<SecretBuffer> open_envelope(platform::ipd::SecretKeyIn recipient_sk,
                                          platform::ipd::CiphertextIn kem_ciphertext, const EmailEnvelope& envelope,
                                          std::span<const std::uint8_t> aad);

}  // namespace qv::email
