# The Staple box ticked takes a staple position along, and the rules of that
# position hold as when the position is chosen from its list: with the
# saddle-stitch finisher installed, stapled sets go to the finisher tray. By
# mouse or keyboard the box asks first; Yes moves the tray and the next job
# staples into the finisher; No leaves the box clear. Reopening the sheet and
# pressing OK then changes nothing, so the job after it is the same.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/saddle.txt "tab Configure\nselect ctl::kDeviceOptionList Finisher\n"
                              "select ctl::kOptionValueCombo Saddle-stitch finisher\nok\n")
file(WRITE ${WORK}/one.job "document Staple\npage 1\n")
file(WRITE ${WORK}/reopen.txt "tab Finish\nok\n")
set(asked "message question ANSWER: Other settings change with this choice: / Stapled sets go to the finisher tray.\n")

# CASE | the user's action on the box | the answer
foreach(row "click|click ctl::kStaple|yes" "key|key ctl::kStaple space|yes" "no|click ctl::kStaple|no")
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 case)
  list(GET parts 1 action)
  list(GET parts 2 answer)
  run(${case} saddle --sheet printer --script ${WORK}/saddle.txt)
  file(WRITE ${WORK}/${case}.txt "tab Finish\nanswer ${answer}\n${action}\nok\n")
  run(${case} ticked --script ${WORK}/${case}.txt)
  string(REPLACE "ANSWER" "${answer}" question "${asked}")
  expect("${ticked}" "${question}")
  print_job(${case} ${WORK}/one.job first)
  if(answer STREQUAL "yes")
    expect("${ticked}" "bStaple 1\n")
    expect("${ticked}" "nOutBin 271\n")
    expect("${first}" "@PJL SET STAPLE=TOPLEFT")
    expect("${first}" "@PJL SET OUTBIN=FINISHER")
  else()
    expect_not("${ticked}" "bStaple")
    expect_not("${ticked}" "nOutBin")
    expect("${first}" "@PJL SET STAPLE=OFF")
  endif()
  run(${case} reopened --script ${WORK}/reopen.txt)
  expect_not("${reopened}" "message ")
  expect_not("${reopened}" "nOutBin")
  print_job(${case} ${WORK}/one.job second)
  # The job's settings, apart from what names the job itself.
  foreach(job first second)
    string(REGEX MATCHALL "@PJL SET [A-Z0-9]+=[^\n]*" ${job}_sets "${${job}}")
    list(FILTER ${job}_sets EXCLUDE REGEX "@PJL SET (DRIVERJOBID|JOBDATE|JOBTIME)=")
  endforeach()
  if(NOT first_sets STREQUAL second_sets)
    fail("${case}: the job after reopening the sheet differs:\n${first_sets}\n---\n${second_sets}")
  endif()
endforeach()
