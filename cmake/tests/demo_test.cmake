# scripts/demo run through on a build's tools and driver folder, and its log
# read as a newcomer reads it: every step shows something under its title,
# every file and folder of out/ the log names is there (but an output the log
# says was not written), the overlay capture says where the form went, the
# image shift of each side shows two different page origins, and the last
# lines say that the demo is done and where its results are.
#   cmake -DDEMO=<scripts/demo> -DBUILD=<build folder> -DWORK=<work folder> -P demo_test.cmake
execute_process(COMMAND bash ${DEMO} --build ${BUILD} --work ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE log
                ERROR_VARIABLE log)
file(WRITE ${WORK}.log "${log}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scripts/demo: exit ${rc} (the log: ${WORK}.log):\n${log}")
endif()
set(faults "")

# Each title followed by what the step shows.
string(REGEX MATCHALL "(^|\n)== [^\n]* ==\n== [^\n]* ==" empty "${log}")
foreach(pair IN LISTS empty)
  string(APPEND faults "a step shows nothing under its title:${pair}\n")
endforeach()

# The files and folders the log names under out/ are there.
string(REGEX MATCHALL "out/[A-Za-z0-9_./-]*[A-Za-z0-9_]" named "${log}")
list(REMOVE_DUPLICATES named)
# A job that printed nothing (a captured form) says its output was not written.
string(REGEX MATCHALL "out/[A-Za-z0-9_./-]*[A-Za-z0-9_] was not written" unwritten "${log}")
list(TRANSFORM unwritten REPLACE " was not written$" "")
if(unwritten)
  list(REMOVE_ITEM named ${unwritten})
endif()
foreach(path IN LISTS named)
  if(NOT EXISTS ${WORK}/${path})
    string(APPEND faults "the log names ${path}, which the demo did not make\n")
  endif()
endforeach()

# The overlay capture: where the form went.
string(REGEX MATCH "== capturing an overlay form[^\n]*==\n([^=]|=[^=])*" capture "${log}")
if(NOT capture MATCHES "out/demo-form.VFO")
  string(APPEND faults "the overlay capture does not say where the form went:\n${capture}\n")
endif()

# The image shift of each side: the front's page origin and the back's.
string(REGEX MATCH "each side's margin and shift[^\n]*==\n[^\n]*PageOrigin=(\\([-0-9,]*\\))\n[^\n]*PageOrigin=(\\([-0-9,]*\\))"
       shift "${log}")
if(NOT shift OR CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
  string(APPEND faults "the image shift of each side shows no two page origins, or two alike:\n${shift}\n")
endif()

# The end: done, and where everything is.
string(REGEX MATCH "== the demo is done ==\n[^\n]*out[^\n]*\n?$" done "${log}")
if(NOT done)
  string(REGEX MATCH "[^\n]*\n[^\n]*\n?$" last "${log}")
  string(APPEND faults "the log does not end saying the demo is done and where its results are:\n${last}\n")
endif()

if(faults)
  message(FATAL_ERROR "${faults}(the log: ${WORK}.log)")
endif()
