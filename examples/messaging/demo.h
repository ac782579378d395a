/* The C-interface example: one function per feature, each returning 0 on success. */
#ifndef QUORVANTIS_EXAMPLE_DEMO_H
#define QUORVANTIS_EXAMPLE_DEMO_H

#include <stddef.h>
#include <stdint.h>

void print_hex(const char *label, const uint8_t *bytes, size_t length);

#endif
