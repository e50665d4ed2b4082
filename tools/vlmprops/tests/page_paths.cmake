# Shared by the scenario tests of vlmprops on a driver folder (DRIVER: the
# build's, a copy (driver_copy.cmake) or a sibling's), each part on a system
# root of its own below WORK. PRINT and DUMP name vlmprint and pxldump, MODEL
# and VPDC the sample model's description and its compiler, for the tests
# that print or make siblings.

# expect TEXT WHAT...: each WHAT is in TEXT (expect_not: none is).
function(expect text what)
  foreach(one IN ITEMS "${what}" ${ARGN})
    string(FIND "${text}" "${one}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "missing '${one}' in:\n${text}")
    endif()
  endforeach()
endfunction()

function(expect_not text what)
  foreach(one IN ITEMS "${what}" ${ARGN})
    string(FIND "${text}" "${one}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "unexpected '${one}' in:\n${text}")
    endif()
  endforeach()
endfunction()

# Runs vlmprops on the system root WORK/ROOT; a failing run fails the test.
function(run root out_var)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK}/${root} --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprops ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Every file below WORK/ROOT with its digest, one line each.
function(root_digest root out_var)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${WORK}/${root}/*)
  list(SORT files)
  set(all "")
  foreach(f ${files})
    file(SHA256 ${f} d)
    string(APPEND all "${f} ${d}\n")
  endforeach()
  set(${out_var} "${all}" PARENT_SCOPE)
endfunction()

# Runs vlmprops on the system root WORK/ROOT (the arguments after ROOT): the
# sheet ends with Cancel and every file below the root is as it was.
function(expect_cancel_keeps_root root)
  root_digest(${root} before)
  run(${root} out ${ARGN})
  expect("${out}" "result cancel\n")
  root_digest(${root} after)
  if(NOT before STREQUAL after)
    message(FATAL_ERROR "Cancel changed the system root:\n${before}---\n${after}")
  endif()
endfunction()

# Prints JOB for the user of the system root WORK/ROOT into WORK/ROOT.prn
# (further vlmprint arguments after the output variable); the job as pxldump
# reads it, its job header included. A failing vlmprint or pxldump fails the test.
function(print_job root job out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/${root}
                          ${PRINT} -d ${DRIVER} ${ARGN} -o ${WORK}/${root}.prn ${job}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprint ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  execute_process(COMMAND ${DUMP} ${WORK}/${root}.prn RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pxldump: exit ${rc}: ${err}")
  endif()
  set(${out_var} "${dump}" PARENT_SCOPE)
endfunction()

# A sibling of the sample model: WORK/NAME/driver holds the driver folder's
# files with the description compiled from the sample's, each
# "file|from|to" change made (the text must be there to change).
function(sibling name)
  file(MAKE_DIRECTORY ${WORK}/${name}/source ${WORK}/${name}/driver)
  file(GLOB sources ${MODEL}/*.vpds)
  file(COPY ${sources} DESTINATION ${WORK}/${name}/source)
  foreach(change ${ARGN})
    string(REPLACE "|" ";" parts "${change}")
    list(GET parts 0 part)
    list(GET parts 1 from)
    list(GET parts 2 to)
    file(READ ${WORK}/${name}/source/${part} text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the sample's ${part} has no '${from}' to change")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE ${WORK}/${name}/source/${part} "${text}")
  endforeach()
  file(GLOB entries LIST_DIRECTORIES false ${DRIVER}/*)
  file(COPY ${entries} DESTINATION ${WORK}/${name}/driver)
  file(REMOVE ${WORK}/${name}/driver/VLMDRVXD.VPD)
  execute_process(COMMAND ${VPDC} ${WORK}/${name}/source/model.vpds -o ${WORK}/${name}/driver/VLMDRVXD.VPD
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vpdc: ${rc} ${err}")
  endif()
endfunction()
