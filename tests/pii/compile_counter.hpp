// Counts the expressions PCRE2 compiles in this process, for telling how often the pattern
// table was built. The executable is linked with -Wl,--wrap=pcre2_compile_8, which routes
// the library's calls through the counter.
#pragma once

#include <cstddef>

namespace qv::pii::test {

std::size_t pcre2_compiles();

}  // namespace qv::pii::test
