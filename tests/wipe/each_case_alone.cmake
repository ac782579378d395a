# Runs every case of a GoogleTest executable on its own, each in a process of its own, and
# requires each to pass (EXPECT=pass) or to fail one of its checks (EXPECT=fail): what a
# case sees must not hang on what an earlier case left settled in the process.
#
#   cmake -DSUITE=<executable> -DEXPECT=pass|fail -P each_case_alone.cmake
if(NOT EXPECT MATCHES "^(pass|fail)$")
  message(FATAL_ERROR "EXPECT must be pass or fail")
endif()

execute_process(COMMAND ${SUITE} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${SUITE} --gtest_list_tests: ${listed}")
endif()
# A suite line ("Prefix/Suite.", maybe "  # TypeParam ..."), then its cases indented by two.
string(REPLACE "\n" ";" lines "${listing}")
set(cases)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+\\.)")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)")
    list(APPEND cases "${suite}${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH cases count)
if(count EQUAL 0)
  message(FATAL_ERROR "${SUITE} lists no cases")
endif()

set(wrong)
foreach(case IN LISTS cases)
  execute_process(COMMAND ${SUITE} --gtest_filter=${case} OUTPUT_VARIABLE output ERROR_VARIABLE output
                  RESULT_VARIABLE result)
  # A failure counts only as the case's own failed check, not as a crash.
  string(FIND "${output}" "[  FAILED  ] ${case}" failed_at)
  if(EXPECT STREQUAL "pass" AND result EQUAL 0)
    set(as_expected TRUE)
  elseif(EXPECT STREQUAL "fail" AND NOT result EQUAL 0 AND failed_at GREATER_EQUAL 0)
    set(as_expected TRUE)
  else()
    set(as_expected FALSE)
  endif()
  if(as_expected)
    message(STATUS "${EXPECT}ed alone: ${case}")
  else()
    message(STATUS "did not ${EXPECT} alone: ${case} (exit ${result})\n${output}")
    list(APPEND wrong "${case}")
  endif()
endforeach()
list(LENGTH wrong wrong_count)
if(wrong_count GREATER 0)
  message(FATAL_ERROR "${wrong_count} of ${count} cases did not ${EXPECT} alone: ${wrong}")
endif()
message(STATUS "all ${count} cases ${EXPECT}ed alone")
