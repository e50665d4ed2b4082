# The tabbed copy-protect editor on a sibling of the sample model whose
# device draws the copy protect (CopyProtect = Enable, first dialog type), as
# a user meets it on the Stamp page: copy protect switched on, a string and
# the serial number chosen on the print-item tab, a background on the method
# tab, OK; the settings are stored and the next job asks the device for that
# copy protect. Cancel in the editor keeps what the sheet had.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source ${WORK}/driver)
file(GLOB sources ${MODEL}/*.vpds)
file(COPY ${sources} DESTINATION ${WORK}/source)
file(READ ${WORK}/source/switches.vpds switches)
foreach(change "CopyProtect = Driver|CopyProtect = Enable" "CopyProtect_DlgType = DriverTYPE3|CopyProtect_DlgType = TYPE1")
  string(REPLACE "|" ";" pair "${change}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(FIND "${switches}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the sample's description has no '${from}' to change")
  endif()
  string(REPLACE "${from}" "${to}" switches "${switches}")
endforeach()
file(WRITE ${WORK}/source/switches.vpds "${switches}")
file(GLOB entries LIST_DIRECTORIES false ${DRIVER}/*)
file(COPY ${entries} DESTINATION ${WORK}/driver)
file(REMOVE ${WORK}/driver/VLMDRVXD.VPD)
execute_process(COMMAND ${VPDC} ${WORK}/source/model.vpds -o ${WORK}/driver/VLMDRVXD.VPD RESULT_VARIABLE rc
                ERROR_VARIABLE err OUTPUT_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vpdc: ${rc} ${err}")
endif()

set(open "tab Overlay\nclick 1164\nclick 1166\n")
file(WRITE ${WORK}/edit.txt
     "${open}select 2129 CONFIDENTIAL\nclick 2134\npicture copy-protect-items\ntab 1\n"
     "select 2155 Background 4\npicture copy-protect-method\nok\npicture stamp-page\nok\n")
file(WRITE ${WORK}/cancel.txt "${open}select 2129 DRAFT\ntab 1\nselect 2155 Background 2\ncancel\nok\n")
file(WRITE ${WORK}/one-page.job "document Protected\npage 1\n")

function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing '${what}' in:\n${text}")
  endif()
endfunction()

function(run root out_var)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK}/${root} --driver ${WORK}/driver ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmprops ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run(root edited --script ${WORK}/edit.txt --shots ${WORK}/shots)
expect("${edited}" "result ok\n")
expect("${edited}" "bCopyProtect 1\n")
expect("${edited}" "nFixedStamp 5\n")
expect("${edited}" "bSerialNo 1\n")
expect("${edited}" "nBackPattern 4\n")
foreach(picture copy-protect-items copy-protect-method stamp-page)
  if(NOT EXISTS ${WORK}/shots/${picture}.png)
    message(FATAL_ERROR "no picture ${picture}.png")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/root
                        ${PRINT} -d ${WORK}/driver -o ${WORK}/job.prn ${WORK}/one-page.job
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vlmprint: exit ${rc}: ${err}\n${out}")
endif()
file(STRINGS ${WORK}/job.prn lines REGEX "@PJL SET (COPYPROTECT|CPPATTERN|CPPATTERNINDEX)=")
string(JOIN "\n" header ${lines})
expect("${header}" "@PJL SET COPYPROTECT=ON")
expect("${header}" "@PJL SET CPPATTERN=FIXED,SERIALNUMBER,OFF")
expect("${header}" "@PJL SET CPPATTERNINDEX=5,0,0,0,0,0,0,0")

# Cancel in the editor: the sheet keeps the check box's change alone.
run(cancelled cancelled --script ${WORK}/cancel.txt)
expect("${cancelled}" "result ok\n")
expect("${cancelled}" "bCopyProtect 1\n")
foreach(field nFixedStamp nBackPattern)
  string(FIND "${cancelled}" "${field} " changed)
  if(NOT changed EQUAL -1)
    message(FATAL_ERROR "Cancel left ${field} changed:\n${cancelled}")
  endif()
endforeach()
