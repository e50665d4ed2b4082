# Copies typed on the real Basics page of the printing preferences and stored
# with OK reach the next job an application prints on that printer: vlmprint
# starts from the user's stored preferences, and its own settings still win.
include(${CMAKE_CURRENT_LIST_DIR}/driver_copy.cmake)

file(WRITE ${WORK}/three.txt "tab Basics\ntype 1011 3\nok\n")
file(WRITE ${WORK}/two-pages.job "document Preferences\npage 2\n")

# Prints the job on the root with the copied driver folder; returns what
# pxldump reads in it.
function(print_job out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/root
                          ${PRINT} -d ${WORK}/driver ${ARGN} -o ${WORK}/job.prn ${WORK}/two-pages.job
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprint ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  execute_process(COMMAND ${DUMP} ${WORK}/job.prn RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pxldump: exit ${rc}: ${err}")
  endif()
  set(${out_var} "${dump}" PARENT_SCOPE)
endfunction()

# Each page of the job in `dump` is printed `copies` times, by the device
# (QTY) or page by page (PageCopies), as the stored collation says.
function(expect_copies dump copies)
  string(REGEX MATCH "QTY=${copies}\n" collated "${dump}")
  string(REGEX MATCHALL "EndPage PageCopies=${copies}\n" uncollated "${dump}")
  list(LENGTH uncollated pages)
  if(NOT collated AND NOT pages EQUAL 2)
    message(FATAL_ERROR "the job does not print ${copies} copies:\n${dump}")
  endif()
endfunction()

run_in(root before)
expect("${before}" "copies 1\n")
print_job(plain)
expect_copies("${plain}" 1)

run_in(root stored --script ${WORK}/three.txt)
expect("${stored}" "result ok")
expect("${stored}" "copies 3\n")
print_job(preferred)
expect_copies("${preferred}" 3)
print_job(own -s copies=2)
expect_copies("${own}" 2)
