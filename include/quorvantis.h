/*
 * quorvantis: the C interface.
 *
 * Hybrid Kyber-768 + X25519 key pairs, SRTP master keys, sealed e-mail envelopes, a
 * post-quantum ratchet and a PII scanner. The Kyber-768 behind these functions is the form
 * of the FIPS 203 initial public draft.
 *
 * Conventions shared by every function:
 *   - Results are int: 0 or a byte count on success, or one of the negative codes below.
 *   - Outputs and out-lengths are written only on success; a capacity exactly equal to the
 *     result succeeds.
 *   - No initialisation call is needed, and the library keeps no reference to caller memory.
 *   - A Ratchet or RatchetSession carries no lock: use one handle from one thread at a time.
 */
#ifndef QUORVANTIS_H
#define QUORVANTIS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUORVANTIS_API __attribute__((visibility("default")))
#else
#define QUORVANTIS_API
#endif

/* None of the functions lets an exception escape. */
#if defined(__cplusplus)
#define QUORVANTIS_NOEXCEPT noexcept
#else
#define QUORVANTIS_NOEXCEPT
#endif

/* Status codes. */
/* -1: NULL pointer, wrong fixed size, text not UTF-8. The e-mail functions alone take a key of
 * the wrong length (recipient_pk_len not 1184, recipient_sk_len not 2400) as rejected input: -2. */
#define QUORVANTIS_ERR_INVALID_ARGUMENT (-1)
#define QUORVANTIS_ERR_OPERATION_FAILED (-2) /* input rejected, authentication failed, internal fault */
#define QUORVANTIS_ERR_BUFFER_TOO_SMALL (-3) /* result longer than the stated capacity; nothing written */

/* Kyber-768 sizes. */
#define QUORVANTIS_KYBER_PUBLIC_KEY_BYTES 1184
#define QUORVANTIS_KYBER_SECRET_KEY_BYTES 2400
#define QUORVANTIS_KYBER_CIPHERTEXT_BYTES 1088
#define QUORVANTIS_SHARED_SECRET_BYTES 32

/* Hybrid keys: Kyber-768 key || X25519 key (the secret stored unclamped). */
#define QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES 1216
#define QUORVANTIS_HYBRID_SECRET_KEY_BYTES 2432

/* SRTP (RFC 3711, AES-128 counter mode). */
#define QUORVANTIS_SRTP_MASTER_KEY_BYTES 16
#define QUORVANTIS_SRTP_MASTER_SALT_BYTES 14

/* E-mail envelope: its length is QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + aad_len + pt_len. */
#define QUORVANTIS_ENVELOPE_OVERHEAD_BYTES 1172

/* Ratchet message header, without and with a KEM ciphertext; the body is pt_len + 16. */
#define QUORVANTIS_RATCHET_HEADER_BYTES 1193
#define QUORVANTIS_RATCHET_HEADER_KEM_BYTES 2281
#define QUORVANTIS_RATCHET_TAG_BYTES 16

typedef struct Ratchet Ratchet;               /* a stand-alone Kyber-768 key holder */
typedef struct RatchetSession RatchetSession; /* one side of a ratchet conversation */

/* Hybrid key pair into pk_out (1216 bytes) and sk_out (2432 bytes). 0, -1 or -2. */
QUORVANTIS_API int quorvantis_composite_keygen(uint8_t *pk_out, size_t pk_cap, uint8_t *sk_out, size_t sk_cap) QUORVANTIS_NOEXCEPT;

/* SRTP master key (16 bytes) and salt (14 bytes) from a 32-byte shared secret. 0 or -1. */
QUORVANTIS_API int quorvantis_derive_srtp_keys(const uint8_t *shared_secret, uint8_t *master_key_out,
                                               uint8_t *master_salt_out) QUORVANTIS_NOEXCEPT;

/* Seals plaintext for a 1184-byte Kyber-768 public key. Envelope length, -1, -2 or -3.
 * plaintext and aad may be NULL when their length is 0. A recipient_pk_len other than 1184
 * is -2; a key holding a 12-bit value of q or more is -2 with a fault report on stderr. */
QUORVANTIS_API int quorvantis_email_encrypt(const uint8_t *recipient_pk, size_t recipient_pk_len,
                                            const uint8_t *plaintext, size_t pt_len, const uint8_t *aad,
                                            size_t aad_len, uint8_t *out, size_t out_cap) QUORVANTIS_NOEXCEPT;

/* Opens an envelope with the 2400-byte secret key and the sender's associated data.
 * Plaintext length, -1, -2 or -3. A recipient_sk_len other than 2400, and associated data
 * longer than AES-GCM allows (2^61 - 1 bytes, refused unread), are -2. */
QUORVANTIS_API int quorvantis_email_decrypt(const uint8_t *recipient_sk, size_t recipient_sk_len,
                                            const uint8_t *envelope, size_t envelope_len, const uint8_t *aad,
                                            size_t aad_len, uint8_t *out, size_t out_cap) QUORVANTIS_NOEXCEPT;

/* Scans UTF-8 text for personal data and writes a JSON array of matches. countries is an
 * optional comma-separated filter ("us,uk"); NULL, empty, or no item left once each is
 * trimmed of white space (" , ") means every pattern. JSON length, -1, -2 or -3; a report
 * longer than 2147483647 bytes is -2 with a fault report on stderr. */
QUORVANTIS_API int quorvantis_pii_scan(const uint8_t *text, size_t text_len, const uint8_t *countries,
                                       size_t countries_len, uint8_t *out, size_t out_cap) QUORVANTIS_NOEXCEPT;

/* Key holder: a Kyber-768 key pair. NULL on an internal fault. */
QUORVANTIS_API Ratchet *quorvantis_ratchet_new(void) QUORVANTIS_NOEXCEPT;
/* Copies the 1184-byte public key; out must hold 1184 bytes. 1184 or -1. */
QUORVANTIS_API int quorvantis_ratchet_get_public_key(const Ratchet *holder, uint8_t *out) QUORVANTIS_NOEXCEPT;
/* Wipes and releases the holder; NULL is ignored. */
QUORVANTIS_API void quorvantis_ratchet_free(Ratchet *holder) QUORVANTIS_NOEXCEPT;

/* Initiator: new session, its 1184-byte public key into pk_out. NULL on bad arguments. */
QUORVANTIS_API RatchetSession *quorvantis_ratchet_session_new_alice(uint8_t *pk_out, size_t pk_cap) QUORVANTIS_NOEXCEPT;
/* Responder: new session from the initiator's key; writes the 1088-byte KEM ciphertext and
 * its own 1184-byte public key. NULL on bad arguments, and for a key holding a 12-bit value
 * of q or more (with a fault report on stderr). */
QUORVANTIS_API RatchetSession *quorvantis_ratchet_session_new_bob(const uint8_t *peer_pk, size_t peer_pk_len,
                                                                  uint8_t *kem_ct_out, size_t kem_ct_cap,
                                                                  uint8_t *pk_out, size_t pk_cap) QUORVANTIS_NOEXCEPT;
/* Initiator: completes the handshake with the responder's reply. 0, -1 or -2. */
QUORVANTIS_API int quorvantis_ratchet_session_alice_finish(RatchetSession *session, const uint8_t *kem_ct,
                                                           size_t kem_ct_len, const uint8_t *peer_pk,
                                                           size_t peer_pk_len) QUORVANTIS_NOEXCEPT;
/* Encrypts one message into a header (1193 bytes, or 2281 for the initiator's first message)
 * and a body (pt_len + 16 bytes). 0, -1, -2 or -3. A -2 for a session not yet established
 * or a plaintext over 2^36 - 32 bytes, and a -3 for a buffer too small, leave the session
 * exactly as it was: the retry with room is the same message. */
QUORVANTIS_API int quorvantis_ratchet_session_encrypt(RatchetSession *session, const uint8_t *plaintext,
                                                      size_t pt_len, uint8_t *header_out, size_t header_cap,
                                                      size_t *header_len_out, uint8_t *ct_out, size_t ct_cap,
                                                      size_t *ct_len_out) QUORVANTIS_NOEXCEPT;
/* Decrypts one message. Plaintext length, -1, -2 or -3. Any -2 (malformed, forged, replayed,
 * more than 1000 ahead, its stored key dropped) and a -3 (plaintext longer than out_cap)
 * leave the session exactly as it was, so the same message with room still decrypts. Bytes
 * after the header's fields are associated data, up to 2^61 - 1 header bytes in all (more is
 * -2, unread). A session keeps the keys of at most 1000 skipped messages: storing another
 * drops, and wipes, the oldest. */
QUORVANTIS_API int quorvantis_ratchet_session_decrypt(RatchetSession *session, const uint8_t *header,
                                                      size_t header_len, const uint8_t *ciphertext, size_t ct_len,
                                                      uint8_t *out, size_t out_cap) QUORVANTIS_NOEXCEPT;
/* Copies the session's current 1184-byte public key. 1184 or -1. */
QUORVANTIS_API int quorvantis_ratchet_session_get_public_key(const RatchetSession *session, uint8_t *out,
                                                             size_t out_cap) QUORVANTIS_NOEXCEPT;
/* Wipes and releases the session; NULL is ignored. */
QUORVANTIS_API void quorvantis_ratchet_session_free(RatchetSession *session) QUORVANTIS_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* QUORVANTIS_H */
