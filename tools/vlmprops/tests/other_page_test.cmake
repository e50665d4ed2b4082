# The Other page as a user meets it on the build's own driver folder: the
# e-mail notification switched on with an address in the printing
# preferences is stored by OK and printed by the next job; an address that
# would break the device's command line keeps the user on the page and
# stores nothing; a document sheet keeps its own change.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/notify.txt "tab Other\nclick 1218\ntype 1880 me@example.com\nok\n")
file(WRITE ${WORK}/hostile.txt "tab Other\nclick 1218\ntype 1880 a\"@b\nok\n")
file(WRITE ${WORK}/one-page.job "document Notified\npage 1\n")

function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing '${what}' in:\n${text}")
  endif()
endfunction()

function(run root out_var)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK}/${root} --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprops ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run(stored notify --script ${WORK}/notify.txt --shots ${WORK}/shots)
expect("${notify}" "result ok\n")
expect("${notify}" "byEmailNotify 1\n")
expect("${notify}" "szEmailAddress \"me@example.com\"\n")
if(NOT EXISTS ${WORK}/shots/08-Other.png)
  message(FATAL_ERROR "no picture of the Other page")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/stored
                        ${PRINT} -d ${DRIVER} -o ${WORK}/job.prn ${WORK}/one-page.job
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vlmprint: exit ${rc}: ${err}")
endif()
execute_process(COMMAND ${DUMP} ${WORK}/job.prn RESULT_VARIABLE rc OUTPUT_VARIABLE dump)
expect("${dump}" "@PJL SET NOTIFY=ON")
expect("${dump}" "@PJL SET NOTIFYADDRESS=\"me@example.com\"")

run(hostile refused --script ${WORK}/hostile.txt)
expect("${refused}" "message warning ok: The e-mail address is not valid.")
expect("${refused}" "result cancel\n")
string(FIND "${refused}" "szEmailAddress" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a refused address was stored:\n${refused}")
endif()

run(document doc --sheet document --script ${WORK}/notify.txt)
expect("${doc}" "result ok\n")
expect("${doc}" "szEmailAddress \"me@example.com\"\n")
