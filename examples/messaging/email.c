/* Sealed e-mail: seal a message for one recipient's Kyber-768 key, then open it. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "quorvantis.h"

/* The demo needs only the Kyber-768 halves, which lead both buffers, so a hybrid key pair serves
   and only the leading Kyber lengths are passed on. */
int demo_email(void) {
  static uint8_t pk[QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES], sk[QUORVANTIS_HYBRID_SECRET_KEY_BYTES];
  if (quorvantis_composite_keygen(pk, sizeof pk, sk, sizeof sk) != 0) return 1;

  /* The recipient uses the Kyber-768 halves of a hybrid key pair. */
  const char message[] = "Meet at the harbour at noon.";
  const char aad[] = "From: alice; To: bob";
  /* The capacity counts both strings with their terminators over the fixed overhead; the call
     returns the envelope's real length, and every later step uses that length instead of sizeof. */
  static uint8_t envelope[QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + sizeof message + sizeof aad];
  const int sealed =
      quorvantis_email_encrypt(pk, QUORVANTIS_KYBER_PUBLIC_KEY_BYTES, (const uint8_t*)message, strlen(message),
                               (const uint8_t*)aad, strlen(aad), envelope, sizeof envelope);
  if (sealed < 0) return 1;
  print_hex("envelope", envelope, (size_t)sealed);

  uint8_t opened[sizeof message];
  const int length = quorvantis_email_decrypt(sk, QUORVANTIS_KYBER_SECRET_KEY_BYTES, envelope, (size_t)sealed,
                                              (const uint8_t*)aad, strlen(aad), opened, sizeof opened);
  /* Success needs the exact plaintext length and bytes; opened has one spare byte because sizeof
     counts the terminator. */
  if (length != (int)strlen(message) || memcmp(opened, message, strlen(message)) != 0) return 1;
  printf("  opened: \"%.*s\"\n", length, (const char*)opened);

  /* Other associated data does not authenticate. */
  const char other[] = "From: mallory; To: bob";
  /* Only QUORVANTIS_ERR_OPERATION_FAILED passes here; a success or any other error code fails the
     demo. */
  if (quorvantis_email_decrypt(sk, QUORVANTIS_KYBER_SECRET_KEY_BYTES, envelope, (size_t)sealed, (const uint8_t*)other,
                               strlen(other), opened, sizeof opened) != QUORVANTIS_ERR_OPERATION_FAILED)
    return 1;
  printf("  with other associated data: refused\n");
  return 0;
}
