/* A test-only view of released heap memory: while armed, every block handed back to the
 * allocator is copied just before it is released. Without a sanitizer it interposes on
 * free(); under AddressSanitizer, whose allocator serves delete itself, it uses the
 * sanitizer's free hook. */
#ifndef QV_TEST_RELEASE_PROBE_H
#define QV_TEST_RELEASE_PROBE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void qv_release_probe_arm(void);
void qv_release_probe_disarm(void);
/* Non-zero when a block did not fit the probe's fixed store. */
int qv_release_probe_overflowed(void);
size_t qv_release_probe_blocks(void);
const uint8_t *qv_release_probe_block(size_t i, size_t *length);

#ifdef __cplusplus
}
#endif

#endif
