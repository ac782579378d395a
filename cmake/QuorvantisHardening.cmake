# Build switches of the hardening checks (tests/ct, tests/wipe, fuzz/); scripts/test.sh
# configures one build per check.

option(QV_CT_CHECK "Constant-time check build: secrets marked for valgrind's memcheck (tests/ct)" OFF)
option(QV_CT_PLANT_BRANCH "With QV_CT_CHECK: put a secret-dependent branch into the comparison, to see the check fail" OFF)
option(QV_PLANT_RELAXED_ONCE
       "With QV_SANITIZE=thread: also test a copy of the PII library whose once-guard loads relaxed (tests/pii)" OFF)
option(QV_FUZZ "Build the libFuzzer targets in fuzz/ (clang, with -fsanitize=fuzzer)" OFF)

if(QV_CT_PLANT_BRANCH AND NOT QV_CT_CHECK)
  message(FATAL_ERROR "QV_CT_PLANT_BRANCH needs QV_CT_CHECK")
endif()
if(QV_PLANT_RELAXED_ONCE AND NOT QV_SANITIZE MATCHES "thread")
  message(FATAL_ERROR "QV_PLANT_RELAXED_ONCE needs QV_SANITIZE=thread")
endif()
if(QV_CT_CHECK)
  find_path(QV_VALGRIND_INCLUDE_DIR valgrind/memcheck.h REQUIRED)
  include_directories(SYSTEM ${QV_VALGRIND_INCLUDE_DIR})
  add_compile_definitions(QV_CT_CHECK $<$<BOOL:${QV_CT_PLANT_BRANCH}>:QV_CT_PLANT_BRANCH>)
  # valgrind 3.19 reads clang 14's DWARF 5 only partly; its reports need the source lines.
  add_compile_options(-gdwarf-4)
endif()
if(QV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QV_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage feedback from the library's own code, not only from the targets.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# clang 14 with libstdc++ 12 has no std::source_location; the fault type needs one.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/compat/source_location.hpp>")
endif()
