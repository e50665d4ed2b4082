# The favourites' rules on the user's path, on the build's driver folder:
# a sheet opened without permission saves and edits no favourite from any
# page, My Tab among them; a favourite's name is one entry in the strip,
# the Edit dialog and vlmsettings, "Factory Defaults" the Default entry; the Economy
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

# One name, one entry, by the name the user sees. Save refuses the names of
# the driver's own items in any letter case ("Default" and "Untitled",
# shown as "Factory Defaults" and "Unsaved Settings") and another entry's
# name in another case or sharing; the Edit dialog lists the built-in entry
# as the strip does, and its Import takes no name in use; vlmsettings lists
# and takes each entry by that name and refuses the same names.
set(refused "factory defaults" "Unsaved Settings" "Default" "UNTITLED" "MINE")
set(names_script "tab Basics\nclick ctl::kFavoritesSave\n")
foreach(name ${refused})
  string(APPEND names_script "type ctl::kFavName ${name}\nanswer ok\nok\n")
endforeach()
# Edit Favourites renames no entry so either: "Office" is first renamed
# "unsaved settings" and refused, then left as it was.
file(WRITE ${WORK}/names.txt "${names_script}type ctl::kFavName Office\nok\nclick ctl::kFavoritesEdit\n"
                             "select ctl::kFavEditList Office\ntype ctl::kFavName unsaved settings\nanswer ok\nok\n"
                             "type ctl::kFavName Office\n"
                             "select ctl::kFavEditList Factory Defaults\npicture edit-factory-defaults\nok\nok\n")
run(root names --script ${WORK}/names.txt --shots ${WORK}/shots)
foreach(name ${refused} "unsaved settings")
  expect("${names}" "message warning ok: The name \"${name}\" is already used.")
endforeach()
expect("${names}" "szEasySetEntryName \"Office\"\n")
file(READ ${WORK}/shots/edit-factory-defaults.controls edit)
# The list's first item, selected.
matches(first "\n1907\tListBox\t[^\n]*\n1907\t\\+item\tFactory Defaults\tselected\n" "${edit}")
if(NOT first)
  fail("Factory Defaults is not the first line of the list, selected:\n${edit}")
endif()
settings(root listed favourites "QX380-2 Series" list)
expect("${listed}" "default\tFactory Defaults\t" "shared\tOffice\t" "personal\tMine\t")
expect_not("${listed}" "\tDefault\t" "\tUnsaved Settings\t" "\tMINE\t")
foreach(name "office" "UNSAVED SETTINGS" "default")
  settings_status(root 1 out favourites "QX380-2 Series" save "${name}")
  expect_not("${out}" "saved")
endforeach()
# A file of "OFFICE" imported in Edit Favourites is refused with the reason,
# and the list stays as it was.
settings(root ignored favourites "QX380-2 Series" export "Factory Defaults" ${WORK}/office.vsf)
# Edited byte for byte: the file's mark and line ends stay as written.
execute_process(COMMAND sed -i -e "0,/^name=\"[^\"]*\"/s//name=\"OFFICE\"/" ${WORK}/office.vsf RESULT_VARIABLE rc)
file(WRITE ${WORK}/import.txt "tab Basics\nclick ctl::kFavoritesEdit\nclick ctl::kFavEditImport\nanswer ok\n"
                              "file ${WORK}/office.vsf\npicture edit-import-refused\nok\nok\n")
run(root imported --script ${WORK}/import.txt --shots ${WORK}/shots)
expect("${imported}" "message warning ok: This name is already in use.")
settings(root after_import favourites "QX380-2 Series" list)
if(NOT listed STREQUAL after_import)
  fail("a refused import changed the favourites:\n${listed}---\n${after_import}")
endif()
settings_status(root 1 out favourites "QX380-2 Series" import ${WORK}/office.vsf)
expect("${out}" "refused (31): This name is already in use.")

# A store from before names were unique loads whole: a personal "Default"
# and two entries whose names differ in case only (stored, as an older
# driver did, by renaming entries of seven and six letters in place). Each
# is listed, picked and deleted by the name it shows; the Edit dialog lets
# such a line stand as it is.
settings(legacy ignored favourites "QX380-2 Series" save "Dxfault")
settings(legacy ignored favourites "QX380-2 Series" save "Offixe")
settings(legacy ignored favourites "QX380-2 Series" save "Office")
# UTF-16 of "Dxfault", "Default", "Offixe" and "office".
set(dxfault 440078006600610075006C007400)
set(default 440065006600610075006C007400)
set(offixe 4F0066006600690078006500)
set(office 6F0066006600690063006500)
execute_process(COMMAND ${SQLITE3} ${WORK}/legacy/registry.db
                        "UPDATE reg_values SET data = CAST(replace(replace(data, X'${dxfault}', X'${default}'), X'${offixe}', X'${office}') AS BLOB) WHERE instr(data, X'${dxfault}') > 0 OR instr(data, X'${offixe}') > 0; SELECT changes();"
                RESULT_VARIABLE rc OUTPUT_VARIABLE changed ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR changed MATCHES "^0")
  fail("cannot rename the stored entries: ${rc} ${changed}${err}")
endif()
settings(legacy listed favourites "QX380-2 Series" list)
expect("${listed}" "default\tFactory Defaults\t" "personal\tDefault\t" "personal\toffice\t" "personal\tOffice\t")
file(WRITE ${WORK}/strip.txt "tab Basics\npicture strip\nok\n")
foreach(name "Default" "office" "Factory Defaults")
  settings(legacy applied favourites "QX380-2 Series" apply "${name}")
  expect("${applied}" "applied\n")
  run(legacy ignored --script ${WORK}/strip.txt --shots ${WORK}/legacy-shots)
  file(READ ${WORK}/legacy-shots/strip.controls strip)
  shown_control(shows "${strip}" 1132 ComboBox "${name}")
  if(NOT shows)
    fail("the strip does not show \"${name}\":\n${strip}")
  endif()
endforeach()
file(WRITE ${WORK}/legacy-edit.txt "tab Basics\nclick ctl::kFavoritesEdit\nselect ctl::kFavEditList Default\n"
                                   "select ctl::kFavEditList Economy\npicture legacy-edit\nok\nok\n")
run(legacy edited --script ${WORK}/legacy-edit.txt --shots ${WORK}/legacy-shots)
expect_not("${edited}" "message")
settings(legacy after_edit favourites "QX380-2 Series" list)
if(NOT listed STREQUAL after_edit)
  fail("Edit Favourites changed a store it was only shown:\n${listed}---\n${after_edit}")
endif()
settings(legacy deleted favourites "QX380-2 Series" delete Default)
expect("${deleted}" "deleted\n")
settings(legacy listed favourites "QX380-2 Series" list)
expect("${listed}" "default\tFactory Defaults\t" "personal\toffice\t" "personal\tOffice\t")
expect_not("${listed}" "\tDefault\t")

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
file(READ ${WORK}/kept.vsf keptText)
if(NOT keptText STREQUAL "kept")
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
