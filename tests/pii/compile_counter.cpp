/*
 * Counts PCRE2 compiles across the whole process: the linker routes each pcre2_compile_8 call to
 * the wrapper, which bumps one shared atomic counter and forwards the unchanged arguments to the
 * real function.
 */
#include "compile_counter.hpp"

#include <atomic>

// pcre2.h needs the code unit width set before it is included so that it declares the 8-bit names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {
std::atomic<std::size_t> compiles{0};
}  // namespace

extern "C" pcre2_code_8* __real_pcre2_compile_8(PCRE2_SPTR8, PCRE2_SIZE, uint32_t, int*, PCRE2_SIZE*,
                                                pcre2_compile_context_8*);

extern "C" pcre2_code_8* __wrap_pcre2_compile_8(PCRE2_SPTR8 pattern, PCRE2_SIZE length, uint32_t options, int* error,
                                                PCRE2_SIZE* offset, pcre2_compile_context_8* context) {
  compiles.fetch_add(1, std::memory_order_relaxed);
  return __real_pcre2_compile_8(pattern, length, options, error, offset, context);
}

std::size_t qv::pii::test::pcre2_compiles() { return compiles.load(std::memory_order_relaxed); }
