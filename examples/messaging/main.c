/* Walks through the C interface of quorvantis, one feature at a time. */
#include <stdio.h>

#include "demo.h"

void print_hex(const char *label, const uint8_t *bytes, size_t length) {
  const size_t shown = length < 16 ? length : 16;
  printf("  %-26s", label);
  for (size_t i = 0; i < shown; ++i) printf("%02x", bytes[i]);
  printf("%s (%zu bytes)\n", length > shown ? "..." : "", length);
}

struct demo {
  const char *title;
  int (*run)(void);
};

int demo_hybrid_keys(void);
int demo_srtp_keys(void);
int demo_email(void);
int demo_ratchet(void);

/* Each feature's file adds its entry here. */
static const struct demo demos[] = {
    {"Hybrid key pair", demo_hybrid_keys},
    {"SRTP master key and salt", demo_srtp_keys},
    {"Sealed e-mail envelope", demo_email},
    {"Post-quantum ratchet", demo_ratchet},
    {NULL, NULL},
};

int main(void) {
  int status = 0;
  for (const struct demo *d = demos; d->title != NULL; ++d) {
    printf("%s\n", d->title);
    if (d->run() != 0) {
      printf("  FAILED\n");
      status = 1;
    }
  }
  return status;
}
