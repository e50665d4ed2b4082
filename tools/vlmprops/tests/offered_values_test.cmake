# Values the model does not offer, along the user's path:
# - a settings file that chooses one (an N-up, output order or check box
#   outside the model's choices, a number with text behind it, a resolution
#   in dots the resolution chosen does not give, a binding or trimming the
#   model hides) is refused by vlmsettings import, result 7 with the key
#   named, and nothing changes: the sheet can be left and the next job
#   prints as before;
# - a resolution the file chooses alone brings its dots along;
# - vlmprint -s and a job file's set lines are held to the same check: exit
#   2 with one line naming the setting and what it may be; a field the
#   driver makes from another is refused with what to set instead;
# - a private field takes effect where no public one is given (nDuplex,
#   byResolution: the header and the stream agree), and a public one wins
#   over it.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(printer "QX380-2 Series")
file(WRITE ${WORK}/one.job "document Values\npage 1\n")
file(WRITE ${WORK}/leave.txt "tab Layout\ntab Finish\ntab Quality\ntab Basics\nok\n")

settings(root exported export ${printer} ${WORK}/first.vsf)
print_job(root ${WORK}/one.job before)

# refused(LABEL KEY FROM TO NOTE): the file made from first.vsf with KEY=FROM
# turned into KEY=TO is refused with NOTE; the stored settings stay.
# (sed keeps the file's CR LF line ends as they are.)
function(changed_file label key from to)
  execute_process(COMMAND sed "s/^${key}=${from}\r$/${key}=${to}\r/" ${WORK}/first.vsf OUTPUT_FILE ${WORK}/${label}.vsf)
  file(SHA256 ${WORK}/first.vsf original)
  file(SHA256 ${WORK}/${label}.vsf changed)
  if(original STREQUAL changed)
    fail("${label}: the file has no line ${key}=${from}")
  endif()
endfunction()

function(refused label key from to note)
  changed_file(${label} ${key} ${from} ${to})
  settings_status(root 1 out import ${printer} ${WORK}/${label}.vsf)
  expect("${out}" "result 7:" "${note}")
  settings(root again export ${printer} ${WORK}/again.vsf)
  file(SHA256 ${WORK}/first.vsf original)
  file(SHA256 ${WORK}/again.vsf after)
  if(NOT original STREQUAL after)
    fail("${label}: the refused import changed the stored settings")
  endif()
endfunction()

set(offers "is not one the model offers and was not read; it may be")
foreach(nup 0 6 10 11 12)
  refused(nup-${nup} nNup 1 ${nup} "The value nNup=${nup} of the section [OEMDEV] ${offers} 1, 2, 3, 4, 5, 7, 8 or 9.")
endforeach()
refused(output-order nOutputMode 0 7 "The value nOutputMode=7 of the section [OEMDEV] ${offers} 0 or 3.")
refused(face-up-of-old nOutputMode 0 1 "The value nOutputMode=1 of the section [OEMDEV] ${offers} 0 or 3.")
refused(nup-check bNup 0 7 "The value bNup=7 of the section [OEMDEV] ${offers} 0 or 1.")
refused(copies-text nCopies 1 12abc "The value nCopies=12abc of the section [OEMDEV] does not fit its field")
refused(dots-h nResoH 600 -1 "The value nResoH=-1 of the section [OEMDEV] ${offers} 600 (what byResolution 0 gives")
refused(dots-v nResoV 600 -1 "The value nResoV=-1 of the section [OEMDEV] ${offers} 600 (what byResolution 0 gives")
foreach(hidden bTrim bTandem bPerfectBinding bMusenToji)
  refused(${hidden} ${hidden} 0 1 "The value ${hidden}=1 of the section [OEMDEV] ${offers} 0 (the model has no such feature).")
endforeach()

# After every refusal the sheet can be left page by page, and the next job is
# the one before.
run(root left --script ${WORK}/leave.txt)
expect("${left}" "result ok\n")
expect_not("${left}" "message")
print_job(root ${WORK}/one.job after)
if(NOT after MATCHES "@PJL SET TRIM=OFF\n" OR after MATCHES "TRIM=ON|TANDEM=ON|PERFECTBIND=BLANK|LAYOUT=ADHESIVE")
  fail("a hidden binding reached the job:\n${after}")
endif()
expect("${after}" "@PJL SET OUTPUTORDER=FACEDOWNONEN\n" "@PJL SET RESOLUTION=600\n")

# A resolution the file chooses alone prints at its own dots.
changed_file(fine byResolution 0 1)
settings(fine imported import ${printer} ${WORK}/fine.vsf)
expect("${imported}" "result 0")
print_job(fine ${WORK}/one.job fine_job)
expect("${fine_job}" "@PJL SET RESOLUTION=1200\n" "UnitsPerMeasure=(1200,1200)")

# ---- vlmprint -s and set lines -------------------------------------------------------------------
# print_refused(ARGS... NOTE): vlmprint with ARGS exits 2 with the one line NOTE.
function(print_refused note)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/root ${PRINT} -d ${DRIVER} ${ARGN}
                          -o ${WORK}/refused.prn ${WORK}/one.job
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    fail("vlmprint ${ARGN}: exit ${rc}, not 2: ${err}${out}")
  endif()
  expect("${err}" "vlmprint: ${note}")
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR EXISTS ${WORK}/refused.prn)
    fail("vlmprint ${ARGN}: more than one line, or an output:\n${err}")
  endif()
endfunction()

set(not_offered "not a value the printer offers (it may be")
print_refused("setting \"paper\": ${not_offered} a paper of the printer's list: 1, 4, 5, 6, 7, 8, 9, 11, 12, 13, 20, 27, 28, 37, 70, 256 or 300), not \"9999\"\n"
              -s paper=9999)
print_refused("setting \"source\": ${not_offered} 4, 7, 257, 258, 259 or 260), not \"99\"\n" -s source=99)
print_refused("setting \"media\": ${not_offered} 256, 257, 258, 259, 260, 261, 262 or 263), not \"99\"\n" -s media=99)
print_refused("setting \"nNup\": ${not_offered} 1, 2, 3, 4, 5, 7, 8 or 9), not \"99\"\n" -s nNup=99)
print_refused("setting \"nScale\": ${not_offered} 25 to 400), not \"0\"\n" -s nScale=0)
print_refused("setting \"bTrim\": ${not_offered} 0 (the model has no such feature)), not \"1\"\n" -s bTrim=1)
print_refused("setting \"nResoH\" cannot be set: the resolution in dots follows the resolution chosen: set byResolution"
              -s nResoH=1200)
print_refused("setting \"sizPaper.cx\" cannot be set: the paper's size follows the paper" -s sizPaper.cx=2970)
file(WRITE ${WORK}/set.job "document Values\nset nNup 99\npage 1\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/root ${PRINT} -d ${DRIVER} -o ${WORK}/set.prn
                        ${WORK}/set.job RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  fail("a job file's set line of an N-up the model lacks: exit ${rc}: ${err}")
endif()
expect("${err}" "setting \"nNup\": ${not_offered} 1, 2, 3, 4, 5, 7, 8 or 9), not \"99\"")

# The resolution chosen brings its dots: the header and the stream agree.
print_job(root ${WORK}/one.job reso1200 -s byResolution=1)
expect("${reso1200}" "@PJL SET RESOLUTION=1200\n" "UnitsPerMeasure=(1200,1200)")
# A private field takes effect where no public field is given; a public one
# given as well wins over it.
print_job(root ${WORK}/one.job two_sided -s nDuplex=2)
expect("${two_sided}" "@PJL SET DUPLEX=ON\n")
print_job(root ${WORK}/one.job public_wins -s nDuplex=2 -s duplex=simplex)
expect("${public_wins}" "@PJL SET DUPLEX=OFF\n")
print_job(root ${WORK}/one.job a3 -s nPaperSize=8)
expect("${a3}" "@PJL SET PAPER=A3\n")
