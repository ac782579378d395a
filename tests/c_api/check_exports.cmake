# The dynamic symbols of the shipped libquorvantis.so are exactly the functions declared in
# the public header plus the KEM's randomness callback, the SONAME carries the major
# version, and no part of the test-only fault hook was linked in.
#   cmake -DLIBRARY=<lib> -DHEADER=<quorvantis.h> -DNM=<nm> -DREADELF=<readelf> -DSONAME=<expected> -P check_exports.cmake
# A declared function that is not visible fails it, and so does anything visible that is not
# declared.

file(READ "${HEADER}" header)
string(REGEX MATCHALL "quorvantis_[a-z0-9_]+[ \t]*\\(" prototypes "${header}")
set(intended qv_randombytes)
foreach(p IN LISTS prototypes)
  string(REGEX REPLACE "[ \t]*\\($" "" name "${p}")
  list(APPEND intended ${name})
endforeach()
list(REMOVE_DUPLICATES intended)
list(LENGTH intended intended_count)
if(NOT intended_count EQUAL 16)
  message(FATAL_ERROR "expected fifteen declared exports in ${HEADER}, found: ${intended}")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${dynamic}")
set(visible)
foreach(line IN LISTS lines)
  # "<address> <type> <name>@@<version>"; the version definition itself has type A.
  if(line MATCHES "^[0-9a-f]+ ([A-Za-z]) ([^@ ]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND visible ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()

set(extra ${visible})
list(REMOVE_ITEM extra ${intended})
if(extra)
  message(FATAL_ERROR "visible but not declared in the public header: ${extra}")
endif()

execute_process(COMMAND "${NM}" "${LIBRARY}" OUTPUT_VARIABLE all_symbols)
if(all_symbols MATCHES "qv_fault_(arm|disarm|fired)")
  message(FATAL_ERROR "the test-only fault hook is linked into ${LIBRARY}")
endif()

execute_process(COMMAND "${READELF}" -d "${LIBRARY}" OUTPUT_VARIABLE dynamic_section)
if(NOT dynamic_section MATCHES "\\(SONAME\\)[^\n]*\\[${SONAME}\\]")
  message(FATAL_ERROR "SONAME of ${LIBRARY} is not ${SONAME}:\n${dynamic_section}")
endif()

set(missing ${intended})
list(REMOVE_ITEM missing ${visible})
if(missing)
  message(FATAL_ERROR "declared in the public header but not visible: ${missing}")
endif()
message(STATUS "exactly the ${intended_count} intended symbols are visible")
