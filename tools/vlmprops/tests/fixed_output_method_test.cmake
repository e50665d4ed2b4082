# An output method the administrator fixed with vlmsettings holds for every
# user: the job does what the administrator chose (Print prints, Hold
# holds), the Basics page shows the fixed method greyed, OK keeps it, and
# neither the user nor an application's own record chooses another.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/one.job "document Fixed\npage 1\n")
file(WRITE ${WORK}/look.txt "tab Basics\npicture basics\nok\n")
file(WRITE ${WORK}/choose.txt "tab Basics\nselect ctl::kOutputMethod Keep the job\nok\n")

# The Basics page of ROOT shows the output method greyed as SHOWN (its
# picture in WORK/NAME-shots).
function(expect_fixed_shown root name shown)
  run(${root} looked --script ${WORK}/look.txt --shots ${WORK}/${name}-shots)
  expect("${looked}" "result ok\n")
  file(READ ${WORK}/${name}-shots/basics.controls controls)
  literal_pattern(text "${shown}")
  matches(greyed "(^|\n)1138\tComboBox\t[^\t\n]*\tshown\tdisabled\t[^\t\n]*\t${text}\n" "${controls}")
  if(NOT greyed)
    fail("${name}: the output method is not shown greyed as \"${shown}\":\n${controls}")
  endif()
endfunction()

# KEYWORD (of the model's OutputMethod list) | the job's HOLD | what the page shows
foreach(row "Normal|OFF|Do not keep" "Hold|ON|Hold")
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 method)
  list(GET parts 1 hold)
  list(GET parts 2 shown)
  file(WRITE ${WORK}/${method}.ini "[FixSetting]\r\nOutputMethod=OutputMethod_${method}\r\n")
  settings(${method} fixed fixed "QX380-2 Series" ${WORK}/${method}.ini)
  expect("${fixed}" "result 0")

  expect_fixed_shown(${method} ${method} "${shown}")
  run_status(${method} 2 chosen --script ${WORK}/choose.txt)
  expect("${chosen}" "script line 2: the action cannot be done on this sheet")

  # who prints | the record's output method the job comes with (- none of its own)
  foreach(job "the user's job|-" "an application's Keep the job|1" "an application's Do not keep|0")
    string(REPLACE "|" ";" parts "${job}")
    list(GET parts 0 what)
    list(GET parts 1 own)
    set(args "")
    if(NOT own STREQUAL "-")
      set(args -s nOutputMethod=${own})
    endif()
    print_job(${method} ${WORK}/one.job dump ${args})
    string(REGEX MATCHALL "@PJL SET HOLD=[A-Z]*" holds "${dump}")
    if(NOT holds STREQUAL "@PJL SET HOLD=${hold}")
      fail("${method}, ${what}: the job sets '${holds}', not HOLD=${hold}")
    endif()
  endforeach()
endforeach()

# A later file the model cannot read as a fix is refused, naming what it does
# not know, and the fix made before holds: the job still holds whatever the
# application's record says, and the method stays greyed.
file(WRITE ${WORK}/word.ini "[FixSetting]\r\nOutputMethod=Hold\r\n")
file(WRITE ${WORK}/section.ini "[FixSettings]\r\nOutputMethod=OutputMethod_Normal\r\n")
foreach(row "word|OutputMethod=Hold of the section [FixSetting]" "section|no section [FixSetting] (it has [FixSettings])")
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 file)
  list(GET parts 1 named)
  settings_status(Hold 1 refused fixed "QX380-2 Series" ${WORK}/${file}.ini)
  expect("${refused}" "result 7: ")
  expect("${refused}" "${named}")
  print_job(Hold ${WORK}/one.job dump -s nOutputMethod=0)
  expect("${dump}" "@PJL SET HOLD=ON")
  expect_fixed_shown(Hold "after-${file}" "Hold")
endforeach()
