/* Post-quantum ratchet: a handshake, then a short conversation in which one message
 * arrives out of order. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "quorvantis.h"

#define MAX_TEXT 64

struct message {
  uint8_t header[QUORVANTIS_RATCHET_HEADER_KEM_BYTES];
  size_t header_len;
  uint8_t body[MAX_TEXT + QUORVANTIS_RATCHET_TAG_BYTES];
  size_t body_len;
};

static int send_text(RatchetSession *from, const char *text, struct message *m) {
  return quorvantis_ratchet_session_encrypt(from, (const uint8_t *)text, strlen(text), m->header, sizeof m->header,
                                            &m->header_len, m->body, sizeof m->body, &m->body_len);
}

static int receive_text(RatchetSession *to, const char *who, const struct message *m) {
  uint8_t text[MAX_TEXT];
  const int length = quorvantis_ratchet_session_decrypt(to, m->header, m->header_len, m->body, m->body_len, text,
                                                        sizeof text);
  if (length < 0) return 1;
  printf("  %s reads (%4zu-byte header): \"%.*s\"\n", who, m->header_len, length, (const char *)text);
  return 0;
}

static int conversation(RatchetSession *alice, RatchetSession *bob) {
  static struct message m[4];
  /* Bob may speak first: his sending chain is Alice's receiving chain from the handshake. */
  if (send_text(bob, "Hello Alice.", &m[0]) != 0 || receive_text(alice, "Alice", &m[0]) != 0) return 1;
  /* Alice's first message carries a fresh KEM ciphertext and her new public key. */
  if (send_text(alice, "Hello Bob, new keys attached.", &m[1]) != 0 || receive_text(bob, "Bob", &m[1]) != 0)
    return 1;
  /* Bob sends two; the second arrives first, and the key of the first waits for it. */
  if (send_text(bob, "First of two.", &m[2]) != 0 || send_text(bob, "Second of two.", &m[3]) != 0) return 1;
  if (receive_text(alice, "Alice", &m[3]) != 0 || receive_text(alice, "Alice", &m[2]) != 0) return 1;
  /* A replay finds its key used up. */
  if (receive_text(alice, "Alice", &m[2]) == 0) return 1;
  printf("  the same message again: refused\n");
  return 0;
}

int demo_ratchet(void) {
  uint8_t alice_pk[QUORVANTIS_KYBER_PUBLIC_KEY_BYTES], bob_pk[QUORVANTIS_KYBER_PUBLIC_KEY_BYTES];
  uint8_t kem_ct[QUORVANTIS_KYBER_CIPHERTEXT_BYTES];

  RatchetSession *alice = quorvantis_ratchet_session_new_alice(alice_pk, sizeof alice_pk);
  RatchetSession *bob =
      alice ? quorvantis_ratchet_session_new_bob(alice_pk, sizeof alice_pk, kem_ct, sizeof kem_ct, bob_pk, sizeof bob_pk)
            : NULL;
  int status = 1;
  if (bob != NULL &&
      quorvantis_ratchet_session_alice_finish(alice, kem_ct, sizeof kem_ct, bob_pk, sizeof bob_pk) == 0) {
    print_hex("Alice's public key", alice_pk, sizeof alice_pk);
    print_hex("handshake ciphertext", kem_ct, sizeof kem_ct);
    status = conversation(alice, bob);
  }
  /* Freeing wipes the keys, including any stored for messages still to come. */
  quorvantis_ratchet_session_free(bob);
  quorvantis_ratchet_session_free(alice);
  return status;
}
