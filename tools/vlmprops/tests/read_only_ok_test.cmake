# OK on a sheet whose caller may change nothing stores nothing: the
# preferences opened read-only (DM_NOPERMISSION) write no settings record of
# the user's own and none of the user's lists (a record of his own would stand
# before every default the administrator sets later); the printer's
# Properties opened by a user who may not administer the printer show every
# page greyed and change no printer setting.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/basics-ok.txt "tab Basics\nok\n")
file(WRITE ${WORK}/pages-ok.txt "tab Basics\ntab Layout\ntab Finish\ntab Cover Page\ntab Overlay\ntab Quality\ntab Other\nok\n")
file(WRITE ${WORK}/printer-ok.txt "tab Configure\npicture configure\ntab Settings\npicture settings\nok\n")

# ---- the preferences ----------------------------------------------------------------------------------
# A user who never stored preferences, and one who did.
run(fresh set-up)  # the printer is set up; Cancel stores nothing
run(stored first --script ${WORK}/basics-ok.txt)
foreach(root fresh stored)
  expect_root_kept(${root} ok --no-permission --script ${WORK}/basics-ok.txt)
  expect_root_kept(${root} ok --no-permission --script ${WORK}/pages-ok.txt)
endforeach()

# ---- the printer's Properties -----------------------------------------------------------------------
run(printer set-up --sheet printer)
expect_root_kept(printer ok --sheet printer --no-permission --script ${WORK}/printer-ok.txt --shots ${WORK}/shots)
expect_pictures(${WORK}/shots configure settings 01-Configure 02-Settings)
file(READ ${WORK}/shots/configure.controls configure)
file(READ ${WORK}/shots/settings.controls settings)
# Every control of the pages' read-only lists is greyed.
foreach(pair "configure;1081" "configure;1062" "configure;1858" "configure;1842" "settings;2266" "settings;1106"
             "settings;1238" "settings;1232")
  list(GET pair 0 page)
  list(GET pair 1 id)
  matches(greyed "(^|\n)${id}\t[^\t]*\t[^\t]*\t[^\t]*\tdisabled\t" "${${page}}")
  if(NOT greyed)
    fail("control ${id} of ${page} is not greyed:\n${${page}}")
  endif()
endforeach()
# A change an administrator makes, tried by the user: the greyed box takes
# no click, and the sheet closed after it stores nothing.
file(WRITE ${WORK}/tried.txt "tab Settings\nclick ctl::kDisplayConstMsg\nok\n")
digest(printer before)
run_status(printer 2 tried --sheet printer --no-permission --script ${WORK}/tried.txt)
expect("${tried}" "script line 2: the action cannot be done on this sheet")
digest(printer after)
if(NOT before STREQUAL after)
  fail("the refused click changed the system root:\n${before}---\n${after}")
endif()
run(printer looked --sheet printer)
expect("${looked}" "printer EMFSpool 1\nprinter DisplayConstMsg 1\n" "option OpFinisher NoneOpFinisher\n")
