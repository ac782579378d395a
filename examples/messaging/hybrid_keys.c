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

  /* Each end derives its own pair from the secret; the keys themselves are not printed. */
  uint8_t caller_key[QUORVANTIS_SRTP_MASTER_KEY_BYTES], caller_salt[QUORVANTIS_SRTP_MASTER_SALT_BYTES];
  uint8_t callee_key[sizeof caller_key], callee_salt[sizeof caller_salt];
  if (quorvantis_derive_srtp_keys(shared_secret, caller_key, caller_salt) != 0) return 1;
  if (quorvantis_derive_srtp_keys(shared_secret, callee_key, callee_salt) != 0) return 1;
  if (memcmp(caller_key, callee_key, sizeof caller_key) != 0 ||
      memcmp(caller_salt, callee_salt, sizeof caller_salt) != 0)
    return 1;
  printf("  both ends derive the same %zu-byte master key and %zu-byte master salt\n", sizeof caller_key,
         sizeof caller_salt);
  return 0;
}
