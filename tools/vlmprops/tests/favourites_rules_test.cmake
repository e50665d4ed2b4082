# The favourites' rules on the user's path, on the build's driver folder:
# a sheet opened without permission saves and edits no favourite from any
# page, My Tab among them; the Default entry is "Factory Defaults" in the
# strip, in the Edit dialog and to the duplicate-name check; the Economy
# preset prints what its name says; Export from the Edit dialog leaves a
# read-only file whole and says why. And a damaged store: an empty stored
# My Tab arrangement opens as an empty one.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/page_paths.cmake)

function(settings out_var)
  execute_process(COMMAND ${SETTINGS} --sysroot ${WORK}/root --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmsettings ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Stored settings that name no favourite ("Untitled"), so Save is offered,
# and one personal favourite.
file(WRITE ${WORK}/untitled.txt "tab Basics\nclick 1014\nok\n")
run(root untitled --script ${WORK}/untitled.txt)
expect("${untitled}" "byEasySetKind 3\n")
settings(ignored favourites "QX380-2 Series" save "Mine")
settings(before favourites "QX380-2 Series" list)

# With permission the strip's Save opens its dialog (the fixture is sound).
file(WRITE ${WORK}/save-offered.txt "tab Basics\nclick 1133\ncancel\ncancel\n")
run(root offered --script ${WORK}/save-offered.txt)

# Without permission neither button can be pressed on any page: the click
# is an action the sheet cannot do (exit 2), and the store is as it was.
foreach(tab "My TAB" Basics Layout Finish "Cover Page" Overlay Quality Other)
  foreach(button 1133 1134)
    file(WRITE ${WORK}/grey.txt "tab ${tab}\nclick ${button}\ntype 1901 Sneaked in\nok\nok\n")
    execute_process(COMMAND ${TOOL} --sysroot ${WORK}/root --driver ${DRIVER} --no-permission
                            --script ${WORK}/grey.txt --shots ${WORK}/shots-grey
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 2 OR NOT err MATCHES "script line 2: the action cannot be done")
      message(FATAL_ERROR "${tab}: button ${button} of a sheet without permission: exit ${rc}\n${out}${err}")
    endif()
  endforeach()
endforeach()
settings(after favourites "QX380-2 Series" list)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "a sheet without permission changed the favourites:\n${before}---\n${after}")
endif()

# The name the user sees is the one checked: a shared "Factory Defaults" is
# refused, "Default" is a name like any other. The Edit dialog lists the
# built-in entry as the strip does.
file(WRITE ${WORK}/names.txt "tab Basics\nclick 1133\ntype 1901 Factory Defaults\nanswer ok\nok\n"
                             "type 1901 Default\nok\nclick 1134\nselect 1907 Factory Defaults\n"
                             "picture edit-factory-defaults\nok\nok\n")
run(root names --script ${WORK}/names.txt --shots ${WORK}/shots)
expect("${names}" "message warning ok: ")
expect("${names}" "Factory Defaults")
expect("${names}" "szEasySetEntryName \"Default\"\n")
settings(listed favourites "QX380-2 Series" list)
expect("${listed}" "shared\tDefault\t")
expect_not("${listed}" "Factory Defaults")

# Economy prints two pages on each side of the sheet.
file(WRITE ${WORK}/economy.txt "tab Layout\nselect 1132 Economy\npicture layout-economy\nok\n")
file(WRITE ${WORK}/four-pages.job "document Economy\npage 1\npage 2\npage 3\npage 4\n")
run(economy applied --script ${WORK}/economy.txt --shots ${WORK}/shots)
expect("${applied}" "bNup 1\n")
expect_not("${applied}" "nNup ")
expect("${applied}" "szEasySetEntryName \"Economy\"\n")
print_job(economy ${WORK}/four-pages.job economy_job)
expect("${economy_job}" "@PJL SET NUP=2")

# Export over a read-only file: refused with the reason, the file whole.
file(WRITE ${WORK}/kept.vsf "kept")
file(CHMOD ${WORK}/kept.vsf PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
file(WRITE ${WORK}/export.txt "tab Basics\nclick 1134\nselect 1907 Mine\nanswer yes\nanswer ok\nfile ${WORK}/kept.vsf\n"
                              "click 1912\n")
run(root exported --script ${WORK}/export.txt)
expect("${exported}" "The file could not be written. Choose another file. / The file is read-only, or you may not change it.")
file(READ ${WORK}/kept.vsf kept)
if(NOT kept STREQUAL "kept")
  message(FATAL_ERROR "the read-only file was replaced")
endif()

# An empty stored My Tab arrangement (a damaged store) opens as empty: the
# sheet opens and closes as always (the sanitizers watch the copy).
file(WRITE ${WORK}/mytab-add.txt "tab Basics\nmenu 903\nrightclick 1006\ntab My TAB\nok\n")
run(mytab added --script ${WORK}/mytab-add.txt)
execute_process(COMMAND ${SQLITE3} ${WORK}/mytab/registry.db
                        "UPDATE reg_values SET data = zeroblob(0) WHERE lower(name) = 'mytabdata'; SELECT changes();"
                RESULT_VARIABLE rc OUTPUT_VARIABLE changed ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT changed MATCHES "^1")
  message(FATAL_ERROR "cannot empty the stored arrangement: ${rc} ${changed}${err}")
endif()
file(WRITE ${WORK}/mytab-open.txt "picture mytab-empty\nok\n")
run(mytab opened --script ${WORK}/mytab-open.txt --shots ${WORK}/shots)
expect("${opened}" "result ok\n")
