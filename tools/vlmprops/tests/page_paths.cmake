# Shared by the tests of a page's user paths on the build's driver folder
# (DRIVER), each part on a system root of its own below WORK.

function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing '${what}' in:\n${text}")
  endif()
endfunction()

function(expect_not text what)
  string(FIND "${text}" "${what}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "unexpected '${what}' in:\n${text}")
  endif()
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
