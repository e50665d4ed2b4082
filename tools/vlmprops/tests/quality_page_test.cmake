# The Quality page of the printing preferences on the build's own driver
# folder: 1200 dpi and toner save chosen and stored on OK, read back by the
# next sheet, and carried by the next job an application prints (the job
# header asks the printer for that resolution and toner save, and its pages
# are drawn at 1200 dpi); Default takes both back for the job after.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/quality.txt "tab Quality\nselect 1013 1200 dpi\nclick 1009\nok\n")
file(WRITE ${WORK}/look.txt "tab Quality\ncancel\n")
file(WRITE ${WORK}/default.txt "tab Quality\nclick 1032\nok\n")
file(WRITE ${WORK}/one-page.job "document Quality\npage 1\n")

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

# The job header's PJL lines of a job printed on the root.
function(print_header out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/root
                          ${PRINT} -d ${DRIVER} -o ${WORK}/job.prn ${WORK}/one-page.job
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprint: exit ${rc}: ${err}\n${out}")
  endif()
  file(STRINGS ${WORK}/job.prn lines REGEX "@PJL SET (RESOLUTION|ECONOMODE)=")
  string(JOIN "\n" header ${lines})
  execute_process(COMMAND ${DUMP} ${WORK}/job.prn RESULT_VARIABLE rc OUTPUT_VARIABLE dump)
  string(REGEX MATCH "BeginSession UnitsPerMeasure=\\([0-9]+,[0-9]+\\)" session "${dump}")
  set(${out_var} "${header}\n${session}\n" PARENT_SCOPE)
endfunction()

run(first --script ${WORK}/look.txt)
print_header(before)
expect("${before}" "@PJL SET RESOLUTION=600")
expect("${before}" "@PJL SET ECONOMODE=OFF")
expect("${before}" "UnitsPerMeasure=(600,600)")

run(stored --script ${WORK}/quality.txt --shots ${WORK}/shots)
expect("${stored}" "result ok\n")
expect("${stored}" "byResolution 1\n")
expect("${stored}" "nResoH 1200\n")
expect("${stored}" "bTonerSave 1\n")
file(GLOB pictures ${WORK}/shots/*Quality*.png)
if(NOT pictures)
  message(FATAL_ERROR "no picture of the Quality page")
endif()

run(again --script ${WORK}/look.txt)
expect("${again}" "result cancel\n")
print_header(after)
expect("${after}" "@PJL SET RESOLUTION=1200")
expect("${after}" "@PJL SET ECONOMODE=ON")
expect("${after}" "UnitsPerMeasure=(1200,1200)")

run(reset --script ${WORK}/default.txt)
expect("${reset}" "result ok\n")
expect("${reset}" "byResolution 0\n")
expect("${reset}" "bTonerSave 0\n")
print_header(restored)
expect("${restored}" "@PJL SET RESOLUTION=600")
expect("${restored}" "@PJL SET ECONOMODE=OFF")
expect("${restored}" "UnitsPerMeasure=(600,600)")
