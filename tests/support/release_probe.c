/*
 * Copies the contents of each block freed while armed into static storage, so tests can see what
 * memory held when it was released. Under AddressSanitizer a free hook installed by a constructor
 * records it, sized by the sanitizer's allocated size; otherwise free is defined here, recording
 * malloc_usable_size bytes before passing the pointer to __libc_free. Arming clears the store and
 * starts recording, disarming stops it.
 */
#include "release_probe.h"

#include <string.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_PROBE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_PROBE_SANITIZER 1
#endif
#endif

/* Fixed storage: the probe runs inside free() and must not allocate. */
#define QV_PROBE_BYTES (4u << 20)
#define QV_PROBE_MAX_BLOCKS 16384

static uint8_t store[QV_PROBE_BYTES];
static size_t store_used;
static size_t block_offset[QV_PROBE_MAX_BLOCKS];
static size_t block_length[QV_PROBE_MAX_BLOCKS];
static size_t block_count;
static int armed;
static int overflowed;

static void record(const void *p, size_t length) {
  if (!armed || p == NULL) return;
  /* A block that does not fit is dropped and sets overflowed; later, smaller blocks may still be
     stored. */
  if (block_count == QV_PROBE_MAX_BLOCKS || length > QV_PROBE_BYTES - store_used) {
    overflowed = 1;
    return;
  }
  memcpy(store + store_used, p, length);
  block_offset[block_count] = store_used;
  block_length[block_count] = length;
  ++block_count;
  store_used += length;
}

#ifdef QV_PROBE_SANITIZER

size_t __sanitizer_get_allocated_size(const volatile void *p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                              void (*free_hook)(const volatile void *));

/* The hook API installs both hooks together, so allocation gets a hook that does nothing. */
static void on_malloc(const volatile void *p, size_t n) {
  (void)p;
  (void)n;
}
static void on_free(const volatile void *p) {
  if (armed && p != NULL) record((const void *)p, __sanitizer_get_allocated_size(p));
}
__attribute__((constructor)) static void install_hooks(void) { __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free); }

#else

#include <malloc.h>

extern void __libc_free(void *p);

__attribute__((visibility("default"))) void free(void *p) {
  if (armed && p != NULL) record(p, malloc_usable_size(p));
  __libc_free(p);
}

#endif

void qv_release_probe_arm(void) {
  store_used = 0;
  block_count = 0;
  overflowed = 0;
  armed = 1;
}

void qv_release_probe_disarm(void) { armed = 0; }

int qv_release_probe_overflowed(void) { return overflowed; }

size_t qv_release_probe_blocks(void) { return block_count; }

/* i must be below qv_release_probe_blocks(); length receives the block's size. */
const uint8_t *qv_release_probe_block(size_t i, size_t *length) {
  *length = block_length[i];
  return store + block_offset[i];
}
