# The job name and password a user sets in the User Setting popup of the
# Basics page: stored with OK (the password only enciphered), carried by the
# next job's header, and a popup left with Cancel changes nothing.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/name.txt
     "tab Basics\nclick 1285\nclick 1416\ntype 1417 Quarterly report\ntype 2027 8642\nok\nok\n")
file(WRITE ${WORK}/cancelled.txt "tab Basics\nclick 1285\nclick 1414\ntype 2027 1111\ncancel\nok\n")
file(WRITE ${WORK}/one-page.job "document Preferences\npage 1\n")

function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing '${what}' in:\n${text}")
  endif()
endfunction()

function(run out_var)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK}/root --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprops ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(print_job out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/root
                          ${PRINT} -d ${DRIVER} -o ${WORK}/job.prn ${WORK}/one-page.job
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprint: exit ${rc}: ${err}\n${out}")
  endif()
  execute_process(COMMAND ${DUMP} ${WORK}/job.prn RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pxldump: exit ${rc}: ${err}")
  endif()
  set(${out_var} "${dump}" PARENT_SCOPE)
endfunction()

run(stored --script ${WORK}/name.txt)
expect("${stored}" "result ok\n")
expect("${stored}" "nJobNameMode 1\n")
expect("${stored}" "szJobName \"Quarterly report\"\n")
expect("${stored}" "szJobPass (changed)\n")
string(FIND "${stored}" "8642" shown)
if(NOT shown EQUAL -1)
  message(FATAL_ERROR "the job password is shown:\n${stored}")
endif()
print_job(job)
expect("${job}" "@PJL SET JOBNAME=\"Quarterly report\"")

run(kept --script ${WORK}/cancelled.txt)
expect("${kept}" "result ok\n")
string(FIND "${kept}" "nJobNameMode" changed)
if(NOT changed EQUAL -1)
  message(FATAL_ERROR "Cancel of the popup changed the settings:\n${kept}")
endif()
print_job(again)
expect("${again}" "@PJL SET JOBNAME=\"Quarterly report\"")
