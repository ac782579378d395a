/* The XSI strerror_r, kept in a C unit of its own: C++ on glibc always gets the GNU variant,
   which answers "Unknown error N" for a number the system has no message for instead of
   failing. */
#define _POSIX_C_SOURCE 200112L
#include "utils/os_error_text.h"

#include <string.h>

int qv_os_error_text(int error_number, char* buffer, size_t size) { return strerror_r(error_number, buffer, size); }
