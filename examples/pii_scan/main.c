/* Scans a UTF-8 text file for personal data and prints the JSON report.
 *
 *   pii_scan FILE [COUNTRIES]      for instance: pii_scan letter.txt "us,uk"
 *
 * The report's length is known only after the scan, so the buffer grows until it fits. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorvantis.h"

static unsigned char *read_file(const char *path, size_t *length) {
  FILE *file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t capacity = 4096, used = 0;
  unsigned char *bytes = malloc(capacity);
  while (bytes != NULL) {
    used += fread(bytes + used, 1, capacity - used, file);
    if (used < capacity) break;
    unsigned char *grown = realloc(bytes, capacity *= 2);
    if (grown == NULL) free(bytes);
    bytes = grown;
  }
  const int failed = ferror(file);
  fclose(file);
  if (failed) {
    free(bytes);
    return NULL;
  }
  *length = used;
  return bytes;
}

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s FILE [COUNTRIES]\n", argv[0]);
    return 2;
  }
  size_t text_len = 0;
  unsigned char *text = read_file(argv[1], &text_len);
  if (text == NULL) {
    perror(argv[1]);
    return 1;
  }
  const char *countries = argc == 3 ? argv[2] : NULL;
  const size_t countries_len = countries != NULL ? strlen(countries) : 0;

  int status = 1;
  for (size_t capacity = 1024;; capacity *= 2) {
    unsigned char *report = malloc(capacity);
    if (report == NULL) break;
    const int n = quorvantis_pii_scan(text, text_len, (const uint8_t *)countries, countries_len, report, capacity);
    if (n >= 0) {
      fwrite(report, 1, (size_t)n, stdout);
      putchar('\n');
      status = 0;
    } else if (n == QUORVANTIS_ERR_INVALID_ARGUMENT) {
      fprintf(stderr, "%s: not UTF-8 text (or the filter is not)\n", argv[1]);
    } else if (n != QUORVANTIS_ERR_BUFFER_TOO_SMALL) {
      fprintf(stderr, "%s: the scan failed (%d)\n", argv[1], n);
    }
    free(report);
    if (n != QUORVANTIS_ERR_BUFFER_TOO_SMALL) break;
  }
  free(text);
  return status;
}
