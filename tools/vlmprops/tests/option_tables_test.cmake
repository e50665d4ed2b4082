# Option lists that the constraint rules and the Configure page find by name,
# on siblings of the sample model, as a user meets them:
# - the cover modes: rules on "FrontCover_op" and "BackCover_op" hold on the
#   list the model's cover switches choose (the driver's front covers, the
#   printer's back covers on the sample);
# - more than 64 installable options: the printer sheet still lists them and
#   stores the first 64.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(BUILD_DRIVER ${DRIVER})

# ---- the cover modes ---------------------------------------------------------------------------
sibling(covers
  "messages.vpds|  Chg_210 \"Face-up sets are delivered to the centre tray.\"|  Chg_210 \"Face-up sets are delivered to the centre tray.\"\n  Chg_290 \"A cover printed on one side makes the job 1-sided.\""
  "messages.vpds|  Cst_207 \"The saddle-stitch finisher needs the A3 paper unit.\"|  Cst_207 \"The saddle-stitch finisher needs the A3 paper unit.\"\n  Cst_290 \"The printer prints no back cover on a 2-sided job.\"")
# The rules join their groups: the forcing rule before the marking rules, the
# marking rule before the hints.
file(READ ${MODEL}/constraints.vpcs rules)
set(marking "# ---- marking rules")
set(hint "# ---- hint rules")
string(FIND "${rules}" "${marking}" at_marking)
string(FIND "${rules}" "${hint}" at_hint)
if(at_marking EQUAL -1 OR at_hint EQUAL -1)
  fail("the sample's constraints.vpcs lost its group headings")
endif()
string(REPLACE "${marking}" "rule forcing                       # a front cover printed on one side makes the job 1-sided
  subject DoubleSides
  target DoubleSides = Simplex
  if FrontCover_op = Print_S_FCover
  action message 290
end

${marking}" rules "${rules}")
string(REPLACE "${hint}" "rule marking                       # the printer prints no back cover on a 2-sided job
  subject BackCover_op
  target BackCover_op = Print_BCover_PJL
  if DoubleSides = Duplex
  action mark 290
end

${hint}" rules "${rules}")
file(WRITE ${WORK}/covers/constraints.vpcs "${rules}")
execute_process(COMMAND ${VPDCCST} ${WORK}/covers/constraints.vpcs -o ${WORK}/covers/driver/VLMDRVXC.VPD
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("vpdccst: ${rc} ${err}")
endif()
set(DRIVER ${WORK}/covers/driver)

# 2-sided, then a front cover printed on one side: the rule asks, Yes makes
# the job 1-sided again and keeps the cover.
file(WRITE ${WORK}/front.txt "tab Layout\nselect ctl::kDoubleSidesList 2-sided\ntab Cover Page\n"
                             "click ctl::kFrontCover\nanswer yes\nselect ctl::kFrontCoverMode Printed, one side\nok\n")
run(front front --script ${WORK}/front.txt)
expect("${front}" "result ok\n")
expect("${front}" "message question yes: Other settings change with this choice: / A cover printed on one side makes the job 1-sided.\n")
expect("${front}" "bFrontCover 1\nnFrontCoverMode 2\n")
expect_not("${front}" "nDuplex 2")

# The sample's printer adds the back cover: on a 2-sided job its printed
# back cover is refused, the blank one stays.
file(WRITE ${WORK}/back.txt "tab Layout\nselect ctl::kDoubleSidesList 2-sided\ntab Cover Page\n"
                            "click ctl::kBackCover\nselect ctl::kBackCoverMode Printed (printer)\nok\n")
run(back back --script ${WORK}/back.txt)
expect("${back}" "result ok\n")
expect("${back}" "message warning ok: This choice is not available with the current settings: / The printer prints no back cover on a 2-sided job.\n")
expect("${back}" "nDuplex 2\n")
expect_not("${back}" "nBackCoverMode 5")

# ---- more than 64 installable options -------------------------------------------------------------
set(DRIVER ${BUILD_DRIVER})
set(rows "")
set(values "")
foreach(i RANGE 1 62)
  string(APPEND rows "\n  row key=OpSpare${i} text=\"Spare unit ${i}\"")
  string(APPEND values "\nentry OpSpare${i} elements default=DisOpSpare${i}\n  DisOpSpare${i} \"Not installed\"\n  EnaOpSpare${i} \"Installed\"\nend\n")
endforeach()
sibling(many
  "options.vpds|  row key=DevAccountTrack text=\"Account track\"\nend\n|  row key=DevAccountTrack text=\"Account track\"${rows}\nend\n${values}")
set(DRIVER ${WORK}/many/driver)
file(WRITE ${WORK}/options.txt "tab Configure\nclick ctl::kAcquisitionSetting\nclick ctl::kAcqAuto\nok\n"
                               "select ctl::kDeviceOptionList Finisher\nselect ctl::kOptionValueCombo Inner finisher\n"
                               "select ctl::kDeviceOptionList Spare unit 56\nselect ctl::kOptionValueCombo Installed\nok\n")
run(many options --sheet printer --script ${WORK}/options.txt)
expect("${options}" "result ok\n")
expect("${options}" "option OpFinisher OpInnerFinisher\n" "option OpSpare56 EnaOpSpare56\n"
                    "option OpSpare55 DisOpSpare55\n")
# Options 65 to 70 have no place in the printer's stored options.
expect_not("${options}" "OpSpare57 " "OpSpare62 ")
