# A settings file whose watermark text holds a character no watermark prints
# (a right-to-left override, U+202E), in the printer's shared list or in the
# settings' own watermark, is refused by the installer's import (vlmsettings),
# which names the record; the printer keeps its watermarks and the user's
# choice, and the next job prints the chosen "Draft".
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(printer "QX380-2 Series")
file(WRITE ${WORK}/draft.txt "tab Overlay\nclick ctl::kWatermarkCheck\nselect ctl::kWatermarkList Draft\nok\n")
file(WRITE ${WORK}/one-page.job "document Stamped\npage 1\n")
run(root chosen --script ${WORK}/draft.txt)
expect("${chosen}" "wWmkListPos 1\n")
settings(root exported export ${printer} ${WORK}/chosen.vsf)

# import_refused(FILE RECORD): the import of FILE fails with 7 and names
# RECORD; the printer's settings export as before, and a job prints "Draft".
function(import_refused file record)
  file(SHA256 ${WORK}/chosen.vsf original)
  file(SHA256 ${file} changed)
  if(original STREQUAL changed)
    fail("${file} is the exported file unchanged")
  endif()
  execute_process(COMMAND ${SETTINGS} --sysroot ${WORK}/root --driver ${DRIVER} import ${printer} ${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1)
    fail("the import of ${file} ended with ${rc}:\n${out}${err}")
  endif()
  expect("${out}" "result 7:")
  expect("${err}" "${record} is damaged (text) and was not read.")
  settings(root again export ${printer} ${WORK}/again.vsf)
  file(SHA256 ${WORK}/again.vsf after)
  if(NOT original STREQUAL after)
    fail("the refused import of ${file} changed the printer's settings")
  endif()
  print_job(root ${WORK}/one-page.job dump)
  expect("${dump}" "TextData=\"DRAFT\"")
endfunction()

# The shared "Draft" of the file; then the settings' current watermark.
execute_process(COMMAND sed "s/^WMInfo2\\.szWmkStr=\"DRAFT\"/WMInfo2.szWmkStr=\"DR\\xE2\\x80\\xAEAFT\"/"
                        ${WORK}/chosen.vsf OUTPUT_FILE ${WORK}/shared.vsf)
import_refused(${WORK}/shared.vsf "The watermark WMInfo2.* of the section [Watermark_Public]")
execute_process(COMMAND sed "s/^WmkInfo\\.szWmkStr=\"DRAFT\"/WmkInfo.szWmkStr=\"DR\\xE2\\x80\\xAEAFT\"/"
                        ${WORK}/chosen.vsf OUTPUT_FILE ${WORK}/current.vsf)
import_refused(${WORK}/current.vsf "The watermark WmkInfo.* of the section [OEMDEV]")
