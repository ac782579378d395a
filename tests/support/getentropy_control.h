/* A test-only getentropy that interposes on the C library's, so tests can make the
 * operating system's random source fail or watch how it is called.
 *
 * Linked into a test executable (target qv_getentropy_control), it also serves the shared
 * library and the static internals, since the executable's definition takes precedence.
 * Built as a preload library (target qv_getentropy_preload) it serves other processes, such
 * as a Python interpreter; there it is driven by the environment:
 *   QV_GETENTROPY_FAIL_AFTER=N  let N calls succeed, then fail every later call
 *   QV_GETENTROPY_ERRNO=E       errno of a failing call (default 5, EIO)
 * Real bytes come from the getrandom system call. */
#ifndef QV_TEST_GETENTROPY_CONTROL_H
#define QV_TEST_GETENTROPY_CONTROL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Let `successes` more calls succeed, then fail with `error_number`; negative: never fail. */
void qv_getentropy_fail_after(long successes, int error_number);
/* Back to the real source, and the call log cleared. */
void qv_getentropy_reset(void);
/* Number of calls since the last reset, and the length asked for by call i. */
size_t qv_getentropy_calls(void);
size_t qv_getentropy_call_length(size_t i);
/* The bytes that call i handed out, or NULL when it failed or the log of bytes was full. */
const unsigned char* qv_getentropy_call_bytes(size_t i);

#ifdef __cplusplus
}
#endif

#endif
