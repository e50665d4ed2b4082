# The tabbed copy-protect editor on a sibling of the sample model whose
# device draws the copy protect (CopyProtect = Enable, first dialog type), as
# a user meets it on the Stamp page: copy protect switched on, a string and
# the serial number chosen on the print-item tab, a background on the method
# tab, OK; the settings are stored and the next job asks the device for that
# copy protect. Cancel in the editor keeps what the sheet had.
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/page_paths.cmake)
sibling(protect "switches.vpds|CopyProtect = Driver|CopyProtect = Enable"
        "switches.vpds|CopyProtect_DlgType = DriverTYPE3|CopyProtect_DlgType = TYPE1")
set(DRIVER ${WORK}/protect/driver)

set(open "tab Overlay\nclick 1164\nclick 1166\n")
file(WRITE ${WORK}/edit.txt
     "${open}select 2129 CONFIDENTIAL\nclick 2134\npicture copy-protect-items\ntab 1\n"
     "select 2155 Background 4\npicture copy-protect-method\nok\npicture stamp-page\nok\n")
file(WRITE ${WORK}/cancel.txt "${open}select 2129 DRAFT\ntab 1\nselect 2155 Background 2\ncancel\nok\n")
file(WRITE ${WORK}/one-page.job "document Protected\npage 1\n")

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

print_job(root ${WORK}/one-page.job job)
expect("${job}" "@PJL SET COPYPROTECT=ON")
expect("${job}" "@PJL SET CPPATTERN=FIXED,SERIALNUMBER,OFF")
expect("${job}" "@PJL SET CPPATTERNINDEX=5,0,0,0,0,0,0,0")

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

# The copy-security editor on a sibling whose copy protect offers several
# protection types (CopyProtect = TYPE2): "Password copy" with the password
# box left empty is refused with the field's own message (the model's rule
# asks for 1 to 8 characters), the editor cancelled, OK: no password copy is
# stored and the next job keeps copy guard. A password typed is stored
# enciphered and the next job prints password copy with it.
sibling(security "switches.vpds|CopyProtect = Driver|CopyProtect = TYPE2"
        "switches.vpds|CopyProtect_DlgType = DriverTYPE3|CopyProtect_DlgType = TYPE1")
set(DRIVER ${WORK}/security/driver)
set(open "tab Overlay\nclick 1164\nclick 1166\nselect 3175 Password copy\n")
file(WRITE ${WORK}/empty.txt "${open}answer ok\nok\npicture copy-security-refused\ncancel\nok\n")
file(WRITE ${WORK}/typed.txt "${open}type 3174 abc123\nok\nok\n")

run(empty empty --script ${WORK}/empty.txt --shots ${WORK}/shots)
expect("${empty}" "result ok\n" "message warning ok: The entry is empty or too long. / Enter 1 to 8 characters.\n")
expect_not("${empty}" "nCSE_CopyProtectOp" "szCopyPass")
if(NOT EXISTS ${WORK}/shots/copy-security-refused.png)
  message(FATAL_ERROR "no picture copy-security-refused.png")
endif()
print_job(empty ${WORK}/one-page.job job)
expect("${job}" "@PJL SET CPMODE=COPYGUARD")
expect_not("${job}" "PASSWORDCOPY" "CPPASSWORD")

run(typed typed --script ${WORK}/typed.txt)
expect("${typed}" "nCSE_CopyProtectOp 2\n" "szCopyPass (changed)\n")
print_job(typed ${WORK}/one-page.job job)
expect("${job}" "@PJL SET CPMODE=PASSWORDCOPY" "@PJL SET CPPASSWORD=\"")
