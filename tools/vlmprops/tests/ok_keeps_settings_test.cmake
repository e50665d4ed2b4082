# Opening the printing preferences of a fresh printer, looking at every page
# and pressing OK changes nothing a job shows: the next job equals one printed
# before the sheet was ever opened (its job identifier and date aside), no
# private setting changes but the printer handle, and opened again the sheet
# changes nothing at all and keeps "Factory Defaults" chosen. Run on the sample
# and on the siblings the other scenarios compile, one model a run
# (-DCHECK=sample, finisher, saddle, colour, colour3, protect, security,
# headerfooter, trays, profiles, rules or nohdd), so that each is a test of its
# own. The printer without a hard disk keeps no job: its sheet greys the output
# method and shows the model's default, which must be one that printer allows.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

set(colour_switches "switches.vpds|Dlg_ColorSetting = TYPE2|Dlg_ColorSetting = TYPE1"
    "switches.vpds|ColorSetting_DLMgr = Disable|ColorSetting_DLMgr = Enable"
    "switches.vpds|ColorSetting_MngProf = Disable|ColorSetting_MngProf = Enable")
if(CHECK STREQUAL "finisher")
  sibling(finisher "options.vpds|entry OpFinisher elements default=NoneOpFinisher|entry OpFinisher elements default=OpInnerFinisher")
elseif(CHECK STREQUAL "saddle")
  sibling(saddle "options.vpds|entry OpFinisher elements default=NoneOpFinisher|entry OpFinisher elements default=OpSaddleFinisher")
elseif(CHECK STREQUAL "colour")
  sibling(colour "switches.vpds|Dlg_ColorAdjust = Disable|Dlg_ColorAdjust = TYPE2" ${colour_switches})
elseif(CHECK STREQUAL "colour3")
  sibling(colour3 "switches.vpds|Dlg_ColorAdjust = Disable|Dlg_ColorAdjust = TYPE3" ${colour_switches})
elseif(CHECK STREQUAL "protect")
  sibling(protect "switches.vpds|CopyProtect = Driver|CopyProtect = Enable"
          "switches.vpds|CopyProtect_DlgType = DriverTYPE3|CopyProtect_DlgType = TYPE1")
elseif(CHECK STREQUAL "security")
  sibling(security "switches.vpds|CopyProtect = Driver|CopyProtect = TYPE2"
          "switches.vpds|CopyProtect_DlgType = DriverTYPE3|CopyProtect_DlgType = TYPE1")
elseif(CHECK STREQUAL "headerfooter")
  sibling(headerfooter "switches.vpds|CopyProtect = Driver|CopyProtect = Enable"
          "switches.vpds|CopyProtect_DlgType = DriverTYPE3|CopyProtect_DlgType = TYPE1"
          "switches.vpds|HeaderFooter_DlgType = TYPE2|HeaderFooter_DlgType = TYPE1")
elseif(CHECK STREQUAL "trays")
  sibling(trays "switches.vpds|Dlg_MediaType_DevStatus = Disable|Dlg_MediaType_DevStatus = Enable")
elseif(CHECK STREQUAL "profiles")
  sibling(profiles "switches.vpds|Dlg_ColorSetting = TYPE2|Dlg_ColorSetting = TYPE1"
          "switches.vpds|ColorSetting_MngProf = Disable|ColorSetting_MngProf = Enable"
          "switches.vpds|ColorProfileSource = Driver|ColorProfileSource = QuorAPI"
          "lists.vpds|default=Prof_Host|default=Prof_HDD"
          "lists.vpds|key=Prof_Host text=\"On this computer\"|key=Prof_HDD text=\"Hard disk\""
          "lists.vpds|key=Prof_Device text=\"On the printer\"|key=Prof_Flash text=\"Flash ROM\"")
elseif(CHECK STREQUAL "rules")
  include(${CMAKE_CURRENT_LIST_DIR}/custom_paper_rules_sibling.cmake)
  custom_paper_rules_sibling(rules)
elseif(CHECK STREQUAL "nohdd")
  sibling(nohdd "options.vpds|entry OpHDD elements default=EnaOpHDD|entry OpHDD elements default=DisOpHDD")
elseif(NOT CHECK STREQUAL "sample")
  fail("no model '${CHECK}' to check")
endif()

file(WRITE ${WORK}/look.txt "tab Basics\ntab Layout\ntab Finish\ntab Cover Page\ntab Overlay\ntab Quality\ntab Other\n"
                            "picture favourites\nok\n")
file(WRITE ${WORK}/one-page.job "document Unchanged\npage 1\n")

# The job as pxldump reads it, without the two values each job has of its own.
function(job_without_identity root out_var)
  print_job(${root} ${WORK}/one-page.job dump)
  string(REGEX REPLACE "DRIVERJOBID=\"[^\"]*\"" "DRIVERJOBID" dump "${dump}")
  string(REGEX REPLACE "JOBDATE=[0-9]*" "JOBDATE" dump "${dump}")
  file(SIZE ${WORK}/${root}.prn size)
  set(${out_var} "${size} bytes\n${dump}" PARENT_SCOPE)
endfunction()

# The private settings vlmprops names as changed, one line each.
function(changed_keys out text var)
  string(REGEX MATCHALL "\n[A-Za-z][A-Za-z0-9_.]* [^\n]*" lines "\n${out}")
  set(keys "")
  foreach(line ${lines})
    string(REGEX REPLACE "^\n([^ ]*) .*" "\\1" key "${line}")
    if(key MATCHES "^(result|fields|orientation|papersize|copies|source|duplex|collate|mediatype|message|hPrinter)$")
      continue()
    endif()
    list(APPEND keys "${line}")
  endforeach()
  set(${var} "${keys}" PARENT_SCOPE)
endfunction()

foreach(model ${CHECK})
  if(model STREQUAL "sample")
    set(driver_of_model ${DRIVER})
  else()
    set(driver_of_model ${WORK}/${model}/driver)
  endif()
  set(saved_driver ${DRIVER})
  set(DRIVER ${driver_of_model})
  job_without_identity(${model}-root before)

  run(${model}-root first --script ${WORK}/look.txt --shots ${WORK}/${model}-shots)
  expect("${first}" "result ok\n")
  expect_not("${first}" "message ")
  changed_keys("${first}" "" changed)
  if(changed)
    fail("${model}: OK with nothing changed stored:${changed}")
  endif()

  job_without_identity(${model}-root after)
  if(NOT before STREQUAL after)
    fail("${model}: the job after OK differs from the job before:\n${before}\n---\n${after}")
  endif()

  # Opened again the sheet finds the settings it stored, the favourite
  # still the factory defaults.
  run(${model}-root again --script ${WORK}/look.txt)
  expect("${again}" "result ok\n")
  expect_not("${again}" "WmkInfo")
  expect_not("${again}" "byEasySetKind")
  changed_keys("${again}" "" changed)
  if(changed)
    fail("${model}: the second OK stored:${changed}")
  endif()
  set(DRIVER ${saved_driver})
endforeach()
