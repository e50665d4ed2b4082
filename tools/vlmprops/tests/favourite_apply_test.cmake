# A favourite applied from the command line is the favourite chosen in the
# strip of the printing preferences, with OK: one path, one result. "Handout"
# is saved landscape, 3 copies and collated without restore items; the
# settings go back to portrait, 1 copy, collation off; then on one copy of
# the system root `vlmsettings favourites ... apply Handout`, on another the
# strip. The stored settings and the next jobs agree: the entry brings no
# copies, and one copy is not collated (the rules' answer, which the strip's
# sheet gives and the command line's apply gave none of).
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(printer "QX380-2 Series")
file(WRITE ${WORK}/save.txt "tab Basics\nclick ctl::kLandscape\ntype ctl::kCopies 3\nclick ctl::kCollate\n"
                            "click ctl::kFavoritesSave\ntype ctl::kFavName Handout\nok\nok\n")
file(WRITE ${WORK}/reset.txt "tab Basics\nclick ctl::kPortrait\ntype ctl::kCopies 1\nok\n")
file(WRITE ${WORK}/strip.txt "tab Basics\nselect ctl::kFavoritesCombo Handout\nok\n")
file(WRITE ${WORK}/look.txt "cancel\n")
file(WRITE ${WORK}/one.job "document Handout\npage 1\n")

run(start saved --script ${WORK}/save.txt)
expect("${saved}" "result ok\n" "orientation 2\n" "copies 3\n" "collate 1\n")
run(start reset --script ${WORK}/reset.txt)
expect("${reset}" "result ok\n" "orientation 1\n" "copies 1\n" "collate 0\n")
file(COPY ${WORK}/start/ DESTINATION ${WORK}/command)
file(COPY ${WORK}/start/ DESTINATION ${WORK}/strip)

settings(command applied favourites ${printer} apply Handout)
expect("${applied}" "result 0: applied\n")
run(strip chosen --script ${WORK}/strip.txt)
expect("${chosen}" "result ok\n")

run(command by_command --script ${WORK}/look.txt)
run(strip by_strip --script ${WORK}/look.txt)
foreach(out by_command by_strip)
  expect("${${out}}" "orientation 1\n" "copies 1\n" "collate 0\n")
endforeach()
if(NOT by_command STREQUAL by_strip)
  fail("the command line's apply and the strip stored different settings:\n${by_command}\n---\n${by_strip}")
endif()
# Every field of the settings and every list, as a settings file carries them.
foreach(root command strip)
  settings(${root} exported export ${printer} ${WORK}/${root}.vsf)
  file(SHA256 ${WORK}/${root}.vsf ${root}_sum)
endforeach()
if(NOT command_sum STREQUAL strip_sum)
  fail("the command line's apply and the strip stored different settings files")
endif()

# The next jobs print the same: one copy, not collated.
print_job(command ${WORK}/one.job command_job)
print_job(strip ${WORK}/one.job strip_job)
foreach(job command_job strip_job)
  expect("${${job}}" "@PJL SET QTY=1\n")
  expect_not("${${job}}" "QTY=3")
endforeach()
string(REGEX MATCHALL "@PJL SET [A-Z]+=[^\n]*\n" command_lines "${command_job}")
string(REGEX MATCHALL "@PJL SET [A-Z]+=[^\n]*\n" strip_lines "${strip_job}")
list(FILTER command_lines EXCLUDE REGEX "JOBDATE|JOBTIME|DRIVERJOBID")
list(FILTER strip_lines EXCLUDE REGEX "JOBDATE|JOBTIME|DRIVERJOBID")
if(NOT command_lines STREQUAL strip_lines)
  fail("the next jobs' headers differ:\n${command_lines}\n---\n${strip_lines}")
endif()

# An entry the strip does not offer is no favourite: nothing is applied.
settings_status(command 1 missing favourites ${printer} apply "No such entry")
expect("${missing}" "no favourite No such entry")
