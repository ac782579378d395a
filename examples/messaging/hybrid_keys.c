/* Hybrid key pairs (Kyber-768 + X25519) and SRTP master keys from a shared secret. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "quorvantis.h"

int demo_hybrid_keys(void) {
  static uint8_t pk[QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES], sk[QUORVANTIS_HYBRID_SECRET_KEY_BYTES];
  if (quorvantis_composite_keygen(pk, sizeof pk, sk, sizeof sk) != 0) return 1;
  print_hex("Kyber-768 public key", pk, QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  print_hex("X25519 public key", pk + QUORVANTIS_KYBER_PUBLIC_KEY_BYTES,
            QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES - QUORVANTIS_KYBER_PUBLIC_KEY_BYTES);
  printf("  secret key: %zu bytes (Kyber-768, then the unclamped X25519 secret)\n", sizeof sk);

  /* Capacities are checked first: one byte short is an invalid argument, and nothing is written. */
  if (quorvantis_composite_keygen(pk, sizeof pk - 1, sk, sizeof sk) != QUORVANTIS_ERR_INVALID_ARGUMENT) return 1;
  printf("  public-key buffer one byte short: refused\n");
  return 0;
}

int demo_srtp_keys(void) {
  /* Stands in for a secret the two ends agreed on. */
  uint8_t shared_secret[QUORVANTIS_SHARED_SECRET_BYTES];
  for (size_t i = 0; i < sizeof shared_secret; ++i) shared_secret[i] = (uint8_t)i;

  uint8_t key[QUORVANTIS_SRTP_MASTER_KEY_BYTES], salt[QUORVANTIS_SRTP_MASTER_SALT_BYTES];
  if (quorvantis_derive_srtp_keys(shared_secret, key, salt) != 0) return 1;
  print_hex("master key", key, sizeof key);
  print_hex("master salt", salt, sizeof salt);

  /* Both ends derive the same pair from the same secret. */
  uint8_t key_again[sizeof key], salt_again[sizeof salt];
  if (quorvantis_derive_srtp_keys(shared_secret, key_again, salt_again) != 0) return 1;
  if (memcmp(key, key_again, sizeof key) != 0 || memcmp(salt, salt_again, sizeof salt) != 0) return 1;
  printf("  derived again: the same key and salt\n");
  return 0;
}
