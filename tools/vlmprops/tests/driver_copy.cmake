# Shared by the tests that run vlmprops against a copy of the driver folder.

# WORK/driver: a copy of the build's driver folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/driver)
file(GLOB entries ${DRIVER}/*)
foreach(entry ${entries})
  if(NOT IS_DIRECTORY ${entry})
    file(COPY ${entry} DESTINATION ${WORK}/driver)
  endif()
endforeach()

function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing '${what}' in:\n${text}")
  endif()
endfunction()

# Runs vlmprops on the system root WORK/ROOT with the copied driver folder;
# a failing run fails the test.
function(run_in root out_var)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK}/${root} --driver ${WORK}/driver ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprops ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
