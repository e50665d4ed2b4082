# Run as a script after a test program is built (cmake -P): lists its tests and
# writes the CTest file that registers them, one CTest test per test suite, or
# per test with PER_TEST. Each CTest test is one process; under the sanitizers
# starting a test program costs more than most of its tests, so a suite's
# tests share theirs. The suite stays the unit a run reports and a developer
# filters on (ctest -R SizeDialogs).
#
# In: EXE, OUT, WORKING_DIR, ENV, COST (seconds per test), PER_TEST (a truth value).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIR}"
                TIMEOUT 60
                RESULT_VARIABLE result
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# The listing: a suite's name ends with '.' at the start of a line, its tests
# follow indented; either may carry a "  # GetParam() = ..." comment.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  +(.+)$")
    set(test "${CMAKE_MATCH_1}")
    if(suite STREQUAL "" OR suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    if(NOT suite IN_LIST suites)
      list(APPEND suites "${suite}")
      set(tests_${suite})
    endif()
    list(APPEND tests_${suite} "${test}")
  else()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
  endif()
endforeach()

set(script "")
macro(vlm_register name filter count)
  math(EXPR cost "${COST} * ${count}")
  if(cost EQUAL 0)
    # Unknown costs: the larger suites start first.
    set(cost ${count})
  endif()
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " ENVIRONMENT [==[${ENV}]==] COST ${cost})\n")
endmacro()
foreach(suite IN LISTS suites)
  if(PER_TEST)
    foreach(test IN LISTS tests_${suite})
      vlm_register("${suite}.${test}" "${suite}.${test}" 1)
    endforeach()
  else()
    list(LENGTH tests_${suite} count)
    vlm_register("${suite}" "${suite}.*" ${count})
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
