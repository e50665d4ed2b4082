# The favourites' rules on the user's path, on the build's driver folder:
# a sheet opened without permission saves and edits no favourite from any
# page, My Tab among them; the Default entry is "Factory Defaults" in the
# strip, in the Edit dialog and to the duplicate-name check; the Economy
# preset prints what its name says; Export from the Edit dialog leaves a
# read-only file whole and says why. And a damaged store: an empty stored
# My Tab arrangement opens as an empty one.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

# Stored settings that name no favourite ("Untitled"), so Save is offered,
# and one personal favourite.
file(WRITE ${WORK}/untitled.txt "tab Basics\nclick ctl::kCollate\nok\n")
run(root untitled --script ${WORK}/untitled.txt)
expect("${untitled}" "byEasySetKind 3\n")
settings(root ignored favourites "QX380-2 Series" save "Mine")
settings(root before favourites "QX380-2 Series" list)

# With permission the strip's Save opens its dialog (the fixture is sound).
file(WRITE ${WORK}/save-offered.txt "tab Basics\nclick ctl::kFavoritesSave\ncancel\ncancel\n")
run(root offered --script ${WORK}/save-offered.txt)

# Without permission neither button can be pressed on any page: the click
# is an action the sheet cannot do (exit 2), and the store is as it was.
foreach(tab "My TAB" Basics Layout Finish "Cover Page" Overlay Quality Other)
  foreach(button ctl::kFavoritesSave ctl::kFavoritesEdit)
    file(WRITE ${WORK}/grey.txt "tab ${tab}\nclick ${button}\ntype ctl::kFavName Sneaked in\nok\nok\n")
    run_status(root 2 out --no-permission --script ${WORK}/grey.txt --shots ${WORK}/shots-grey)
    expect("${out}" "script line 2: the action cannot be done")
  endforeach()
endforeach()
settings(root after favourites "QX380-2 Series" list)
if(NOT before STREQUAL after)
  fail("a sheet without permission changed the favourites:\n${before}---\n${after}")
endif()

# The name the user sees is the one checked: a shared "Factory Defaults" is
# refused, "Default" is a name like any other. The Edit dialog lists the
# built-in entry as the strip does.
file(WRITE ${WORK}/names.txt "tab Basics\nclick ctl::kFavoritesSave\ntype ctl::kFavName Factory Defaults\nanswer ok\n"
                             "ok\n"
                             "type ctl::kFavName Default\nok\nclick ctl::kFavoritesEdit\n"
                             "select ctl::kFavEditList Factory Defaults\n"
                             "picture edit-factory-defaults\nok\nok\n")
run(root names --script ${WORK}/names.txt --shots ${WORK}/shots)
expect("${names}" "message warning ok: ")
expect("${names}" "Factory Defaults")
expect("${names}" "szEasySetEntryName \"Default\"\n")
settings(root listed favourites "QX380-2 Series" list)
expect("${listed}" "shared\tDefault\t")
expect_not("${listed}" "Factory Defaults")

# Economy prints two pages on each side of the sheet.
file(WRITE ${WORK}/economy.txt "tab Layout\nselect ctl::kFavoritesCombo Economy\npicture layout-economy\nok\n")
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
file(WRITE ${WORK}/export.txt "tab Basics\nclick ctl::kFavoritesEdit\nselect ctl::kFavEditList Mine\nanswer yes\n"
                              "answer ok\nfile ${WORK}/kept.vsf\n"
                              "click ctl::kFavEditExport\n")
run(root exported --script ${WORK}/export.txt)
expect("${exported}" "The file could not be written. Choose another file. / The file is read-only, or you may not change it.")
file(READ ${WORK}/kept.vsf kept)
if(NOT kept STREQUAL "kept")
  fail("the read-only file was replaced")
endif()

# An empty stored My Tab arrangement (a damaged store) opens as empty: the
# sheet opens and closes as always (the sanitizers watch the copy).
file(WRITE ${WORK}/mytab-add.txt "tab Basics\nmenu 903\nrightclick ctl::kInTray\ntab My TAB\nok\n")
run(mytab added --script ${WORK}/mytab-add.txt)
execute_process(COMMAND ${SQLITE3} ${WORK}/mytab/registry.db
                        "UPDATE reg_values SET data = zeroblob(0) WHERE lower(name) = 'mytabdata'; SELECT changes();"
                RESULT_VARIABLE rc OUTPUT_VARIABLE changed ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT changed MATCHES "^1")
  fail("cannot empty the stored arrangement: ${rc} ${changed}${err}")
endif()
file(WRITE ${WORK}/mytab-open.txt "picture mytab-empty\nok\n")
run(mytab opened --script ${WORK}/mytab-open.txt --shots ${WORK}/shots)
expect("${opened}" "result ok\n")
