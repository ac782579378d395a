# Project-wide helpers: every first-party target goes through these so that warnings,
# include paths and test registration stay uniform.

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE
  -Wall -Wextra -Wconversion -Wshadow
  $<$<BOOL:${QV_WERROR}>:-Werror>)

# qv_add_library(<name> [STATIC|OBJECT] SOURCES ... [DEPS ...])
function(qv_add_library name)
  cmake_parse_arguments(ARG "OBJECT" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_OBJECT)
    add_library(${name} OBJECT ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE qv_warnings)
endfunction()

# What every test reads from its environment: where the public vectors are, and whether a
# missing vector file or reference implementation is a failure (QV_REQUIRE_ORACLES) or a skip.
if(QV_REQUIRE_ORACLES)
  set(qv_test_environment QV_VECTORS_DIR=${QV_VECTORS_DIR} QV_REQUIRE_ORACLES=1)
else()
  set(qv_test_environment QV_VECTORS_DIR=${QV_VECTORS_DIR} QV_REQUIRE_ORACLES=0)
endif()

# qv_add_gtest(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT seconds])
# One ctest entry per suite binary; the vectors folder and QV_REQUIRE_ORACLES are passed in
# the environment (qv_test_environment).
function(qv_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include
                                             ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_test_support GTest::gtest GTest::gtest_main qv_warnings)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${qv_test_environment}"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()

# qv_add_kernel_path_runs(<suite>): runs a qv_add_gtest suite again with the library held to
# the portable kernels and to AVX2 (QV_TEST_KERNEL_PATH, read by tests/support/kernel_path.cpp),
# so that one machine with AVX2 and AVX-512 checks every path. On a CPU without them the
# extra runs take the best path there is.
function(qv_add_kernel_path_runs name)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/kernel_path.cpp)
  target_link_libraries(${name} PRIVATE qv_sha3)
  get_test_property(${name} TIMEOUT timeout)
  foreach(path portable avx2)
    add_test(NAME ${name}_${path} COMMAND ${name})
    set_tests_properties(${name}_${path} PROPERTIES
      ENVIRONMENT "${qv_test_environment};QV_TEST_KERNEL_PATH=${path}"
      TIMEOUT ${timeout}
      LABELS kernel_path)
  endforeach()
endfunction()

# Libraries whose objects define C exports; both front-door shared objects link them whole.
function(qv_register_exports)
  set_property(GLOBAL APPEND PROPERTY QV_EXPORT_LIBRARIES ${ARGN})
endfunction()

# Links every registered export library in whole, with the given version script deciding
# which symbols stay visible.
function(qv_link_exports target version_script)
  get_property(libs GLOBAL PROPERTY QV_EXPORT_LIBRARIES)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${libs}>")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${version_script}" -Wl,--no-undefined)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
endfunction()

# qv_add_example(<name> [SOURCES ...] [DEPS ...] [COMMAND ...] [ENVIRONMENT K=V ...])
# An example is built, run by scripts/demo.sh (through the manifest written at the end of
# configuration) and run by ctest as a smoke test.
function(qv_add_example name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;COMMAND;ENVIRONMENT" ${ARGN})
  if(ARG_SOURCES)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_warnings)
    if(NOT ARG_COMMAND)
      set(ARG_COMMAND $<TARGET_FILE:${name}>)
    endif()
  endif()
  add_test(NAME example_${name} COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENVIRONMENT} ${ARG_COMMAND}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(example_${name} PROPERTIES LABELS example TIMEOUT 300)
  list(JOIN ARG_COMMAND " " command)
  list(JOIN ARG_ENVIRONMENT " " environment)
  set_property(GLOBAL APPEND PROPERTY QV_EXAMPLE_LINES "${name}\t${environment}\t${command}")
endfunction()

# Writes <build>/examples.txt: one line per example, name TAB environment TAB command.
function(qv_write_example_manifest)
  get_property(lines GLOBAL PROPERTY QV_EXAMPLE_LINES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/examples.txt CONTENT "${content}\n")
endfunction()

# qv_find_python_with(<out> <code>): the first interpreter that runs <code> (typically an
# import) without error, looked for among pyenv's versions, then python3 on the path, then
# the system's /usr/bin/python3 (where Debian's python3-* packages install); empty when none does.
function(qv_find_python_with out code)
  execute_process(COMMAND pyenv root OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 AND DEFINED ENV{HOME})
    set(root "$ENV{HOME}/.pyenv")
  endif()
  set(candidates)
  if(root)
    file(GLOB candidates "${root}/versions/*/bin/python3")
  endif()
  find_program(QV_SYSTEM_PYTHON3 python3)
  if(QV_SYSTEM_PYTHON3)
    list(APPEND candidates "${QV_SYSTEM_PYTHON3}")
  endif()
  if(EXISTS /usr/bin/python3)
    list(APPEND candidates /usr/bin/python3)
  endif()
  foreach(python IN LISTS candidates)
    execute_process(COMMAND "${python}" -c "${code}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(${out} "${python}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
