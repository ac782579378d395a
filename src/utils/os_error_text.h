/* The system's message for an operating-system error number. */
#ifndef QV_UTILS_OS_ERROR_TEXT_H
#define QV_UTILS_OS_ERROR_TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the message for `error_number` into `buffer` and returns 0; returns non-zero, with
   the buffer unspecified, when the system has no message for it or it does not fit. */
int qv_os_error_text(int error_number, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
