# A printer's settings exported, imported into another printer and exported
# again give the same file; broken and missing files are refused; bad input
# exits 2.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
function(run expected)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK} --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "vlmsettings ${ARGN}: exit ${rc} (wanted ${expected})\n${out}${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(0 export "First" ${WORK}/first.vsf)
if(NOT last_output MATCHES "^result 0: The operation completed.")
  message(FATAL_ERROR "unexpected output: ${last_output}")
endif()
# The first import brings the printer's derived fields in step (the output
# paper follows the paper); from then on a round trip changes nothing.
run(0 import "Second" ${WORK}/first.vsf)
run(0 export "Second" ${WORK}/second.vsf)
run(0 import "Third" ${WORK}/second.vsf)
run(0 export "Third" ${WORK}/third.vsf)
file(READ ${WORK}/second.vsf second HEX)
file(READ ${WORK}/third.vsf third HEX)
if(NOT second STREQUAL third)
  message(FATAL_ERROR "the third printer's export differs from the second's")
endif()

# Lines that end in LF alone are not lines of a settings file: no header is
# found, so the version check refuses the file.
file(READ ${WORK}/first.vsf text)
file(WRITE ${WORK}/lf.vsf "${text}")
run(1 import "Second" ${WORK}/lf.vsf)
if(NOT last_output MATCHES "^result 13: ")
  message(FATAL_ERROR "unexpected output: ${last_output}")
endif()
run(1 import "Second" ${WORK}/missing.vsf)
if(NOT last_output MATCHES "^result 7: ")
  message(FATAL_ERROR "unexpected output: ${last_output}")
endif()
run(0 default "Second" ${WORK}/first.vsf)
file(WRITE ${WORK}/fix.ini "[FixSetting]\nSelectColor=Grayscale\n")
run(0 fixed "Second" ${WORK}/fix.ini)
run(0 favourites "First" list)
run(1 favourites "First" delete "Nothing")
run(2 favourites "First" save)
run(2 export "First")
run(2 frobnicate "First" ${WORK}/x.vsf)
run(2 import "First" ${WORK}/x.vsf --with-credentials)
