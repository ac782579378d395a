/*
 * Replaces getentropy with one that logs each call's length and, while room lasts, the bytes it
 * handed out, and that can be made to fail through qv_getentropy_fail_after or, on first use, the
 * QV_GETENTROPY_FAIL_AFTER and QV_GETENTROPY_ERRNO variables. Each call first passes count_call
 * under the mutex, which numbers it, records its length and decides failure from the countdown; a
 * call that passes fills the buffer from getrandom outside the lock and relocks only to copy the
 * bytes into the log. Setting or resetting the countdown marks the environment as read, so the
 * variables are then ignored.
 */
#define _GNU_SOURCE
#include "getentropy_control.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Calls past this many are still counted but their lengths and bytes are not kept. */
#define QV_LOG_CAPACITY 4096
#define QV_BYTES_CAPACITY 65536
/* Visible even in a build that hides symbols by default: it must interpose. */
#define QV_EXPORT __attribute__((visibility("default")))

/* Below zero never fails, zero fails every call, and N above zero lets N more calls succeed first. */
static long fail_after = -1;
static int fail_errno = EIO;
static size_t call_count;
static size_t call_lengths[QV_LOG_CAPACITY];
/* Where in `handed_out` the bytes of each call start; NONE when they are not there. */
#define NONE ((size_t)-1)
static size_t call_bytes_at[QV_LOG_CAPACITY];
static unsigned char handed_out[QV_BYTES_CAPACITY];
static size_t handed_out_used;
static int environment_read;
/* Callers on several threads at once share the log and the countdown. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static void read_environment(void) {
  if (environment_read) return;
  environment_read = 1;
  const char* after = getenv("QV_GETENTROPY_FAIL_AFTER");
  const char* code = getenv("QV_GETENTROPY_ERRNO");
  /* strtol yields 0 for text with no digits, which makes every call fail. */
  if (after != NULL && *after != '\0') fail_after = strtol(after, NULL, 10);
  if (code != NULL && *code != '\0') fail_errno = (int)strtol(code, NULL, 10);
}

QV_EXPORT void qv_getentropy_fail_after(long successes, int error_number) {
  environment_read = 1;
  fail_after = successes;
  fail_errno = error_number;
}

QV_EXPORT void qv_getentropy_reset(void) {
  environment_read = 1;
  fail_after = -1;
  fail_errno = EIO;
  call_count = 0;
  handed_out_used = 0;
}

QV_EXPORT size_t qv_getentropy_calls(void) { return call_count; }

QV_EXPORT size_t qv_getentropy_call_length(size_t i) { return i < QV_LOG_CAPACITY ? call_lengths[i] : 0; }

QV_EXPORT const unsigned char* qv_getentropy_call_bytes(size_t i) {
  if (i >= call_count || i >= QV_LOG_CAPACITY || call_bytes_at[i] == NONE) return NULL;
  return handed_out + call_bytes_at[i];
}

static void log_bytes(size_t call, const unsigned char* bytes, size_t length) {
  if (call >= QV_LOG_CAPACITY) return;
  /* Comparing against the room left avoids overflowing the sum; a call whose bytes do not fit
     keeps NONE, so its bytes read back as NULL. */
  if (length > QV_BYTES_CAPACITY - handed_out_used) return;
  for (size_t k = 0; k < length; ++k) handed_out[handed_out_used + k] = bytes[k];
  call_bytes_at[call] = handed_out_used;
  handed_out_used += length;
}

/* Logs the call; non-zero when it is to fail, with the errno to set (which may be 0). */
static int count_call(size_t length, size_t* call, int* error_number) {
  pthread_mutex_lock(&lock);
  read_environment();
  *call = call_count++;
  if (*call < QV_LOG_CAPACITY) {
    call_lengths[*call] = length;
    call_bytes_at[*call] = NONE;
  }
  int fail = 1;
  /* Requests over 256 bytes fail with EIO whatever the countdown, and do not use it up. */
  if (length > 256)
    *error_number = EIO;
  else if (fail_after == 0)
    *error_number = fail_errno;
  else {
    fail = 0;
    /* A negative countdown is never decremented, so it never reaches zero. */
    if (fail_after > 0) --fail_after;
  }
  pthread_mutex_unlock(&lock);
  return fail;
}

QV_EXPORT int getentropy(void* buffer, size_t length) {
  size_t call = 0;
  int error_number = 0;
  if (count_call(length, &call, &error_number)) {
    errno = error_number;
    return -1;
  }
  unsigned char* out = buffer;
  size_t done = 0;
  while (done < length) {
    /* getrandom may return fewer bytes than asked or be interrupted, so the loop retries EINTR and
       continues until all length bytes are filled. */
    const long n = syscall(SYS_getrandom, out + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += (size_t)n;
  }
  pthread_mutex_lock(&lock);
  log_bytes(call, out, length);
  pthread_mutex_unlock(&lock);
  return 0;
}
