# The printer sheet's Settings page on the build's own driver folder: EMF
# spooling and the constraint message switched off are stored for the
# printer by OK and shown by the next sheet; Cancel stores nothing.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/change.txt "tab Settings\nclick 2266\nclick 1106\nok\n")
file(WRITE ${WORK}/cancelled.txt "tab Settings\nclick 1106\ncancel\n")

function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing '${what}' in:\n${text}")
  endif()
endfunction()

function(run out_var)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK}/root --driver ${DRIVER} --sheet printer ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprops ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run(first --script ${WORK}/cancelled.txt)
expect("${first}" "result cancel\n")
expect("${first}" "printer EMFSpool 1\nprinter DisplayConstMsg 1\n")
run(changed --script ${WORK}/change.txt --shots ${WORK}/shots)
expect("${changed}" "result ok\n")
expect("${changed}" "printer EMFSpool 0\nprinter DisplayConstMsg 0\n")
if(NOT EXISTS ${WORK}/shots/02-Settings.png)
  message(FATAL_ERROR "no picture of the Settings page")
endif()
run(again --script ${WORK}/cancelled.txt --shots ${WORK}/again)
expect("${again}" "printer EMFSpool 0\nprinter DisplayConstMsg 0\n")
