/* A test-only view of released heap memory: while armed, every block handed back to the
 * allocator is copied just before it is released. Without a sanitizer it interposes on
 * free(); under AddressSanitizer, whose allocator serves delete itself, it uses the
 * sanitizer's free hook.
 *
 * Linked into a test executable (target qv_release_probe) it watches the whole process.
 * Built as a preload library (target qv_release_probe_preload) it watches another process,
 * such as a Python interpreter, which finds these functions among the loaded symbols. */
#ifndef QV_TEST_RELEASE_PROBE_H
#define QV_TEST_RELEASE_PROBE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Visible even in a build that hides symbols by default: a preloading process looks them up. */
#define QV_RELEASE_PROBE_API __attribute__((visibility("default")))

QV_RELEASE_PROBE_API void qv_release_probe_arm(void);
QV_RELEASE_PROBE_API void qv_release_probe_disarm(void);
/* Non-zero when a block did not fit the probe's fixed store. */
QV_RELEASE_PROBE_API int qv_release_probe_overflowed(void);
QV_RELEASE_PROBE_API size_t qv_release_probe_blocks(void);
QV_RELEASE_PROBE_API const uint8_t *qv_release_probe_block(size_t i, size_t *length);

#ifdef __cplusplus
}
#endif

#endif
