# The helpers of every scenario script run with cmake -P (scenario.sh holds
# the same for the shell scripts): `include(.../scenario.cmake)` first; it
# empties WORK. The test's command (vlm_scenario_test in tools/CMakeLists.txt)
# names the tools: TOOL vlmprops, PRINT vlmprint, DUMP pxldump, SETTINGS
# vlmsettings, VPDC the description compiler; DRIVER the driver folder (the
# build's; a script may point it at a copy or a sibling's), MODEL the sample
# model's description, SAMPLES the sample jobs. Each part of a test runs on a
# system root of its own, WORK/ROOT.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# fail(MESSAGE...): the test fails with the message (on stderr, exit status
# not 0).
function(fail)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND text "${ARGV${i}}")
  endforeach()
  message(FATAL_ERROR "${text}")
endfunction()

# expect(TEXT WHAT...): each WHAT is in TEXT (expect_not: none is).
function(expect text what)
  foreach(one IN ITEMS "${what}" ${ARGN})
    string(FIND "${text}" "${one}" at)
    if(at EQUAL -1)
      fail("missing '${one}' in:\n${text}")
    endif()
  endforeach()
endfunction()

function(expect_not text what)
  foreach(one IN ITEMS "${what}" ${ARGN})
    string(FIND "${text}" "${one}" at)
    if(NOT at EQUAL -1)
      fail("unexpected '${one}' in:\n${text}")
    endif()
  endforeach()
endfunction()

# expect_pictures(DIR NAME...): vlmprops wrote DIR/NAME.png for each NAME.
function(expect_pictures dir)
  foreach(name ${ARGN})
    set(size 0)
    if(EXISTS ${dir}/${name}.png)
      file(SIZE ${dir}/${name}.png size)
    endif()
    if(size EQUAL 0)
      fail("no picture ${name}.png in ${dir}")
    endif()
  endforeach()
endfunction()

# The controls kept beside a picture (NAME.controls, tools/common/
# window_controls.h), read as text. shown_control(OUT_VAR CONTROLS ID CLASS
# TEXT): whether CONTROLS holds a control ID of CLASS on show whose text is
# TEXT; list_row(OUT_VAR CONTROLS ID IMAGE INDENT CELL...): whether it holds
# a row of list view ID with IMAGE and INDENT whose first cells are CELL...
# An ID, CLASS or IMAGE of "*" is any. matches(OUT_VAR REGEX TEXT): whether
# REGEX matches somewhere in TEXT.
function(matches out_var regex text)
  string(REGEX MATCH "${regex}" found "${text}")
  if(found STREQUAL "")
    set(${out_var} FALSE PARENT_SCOPE)
  else()
    set(${out_var} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(literal_pattern out_var text)
  string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" escaped "${text}")
  set(${out_var} "${escaped}" PARENT_SCOPE)
endfunction()

function(any_or_literal out_var text)
  if(text STREQUAL "*")
    set(${out_var} "[^\t\n]*" PARENT_SCOPE)
  else()
    literal_pattern(pattern "${text}")
    set(${out_var} "${pattern}" PARENT_SCOPE)
  endif()
endfunction()

function(shown_control out_var controls id class text)
  any_or_literal(id "${id}")
  any_or_literal(class "${class}")
  literal_pattern(text "${text}")
  matches(found "(^|\n)${id}\t${class}\t[^\t\n]*\tshown\t[^\t\n]*\t[^\t\n]*\t${text}\n" "${controls}")
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

function(list_row out_var controls id image indent)
  any_or_literal(id "${id}")
  any_or_literal(image "${image}")
  set(cells "")
  foreach(cell IN LISTS ARGN)
    literal_pattern(cell "${cell}")
    string(APPEND cells "\t${cell}")
  endforeach()
  matches(found "(^|\n)${id}\t\\+row\t${image}\t${indent}${cells}\t" "${controls}")
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# run_tool(TOOL ROOT OUT_VAR ARG...): TOOL (vlmprops, vlmsettings) on the
# system root WORK/ROOT and the driver folder; its output. A failing run
# fails the test. run(ROOT OUT_VAR ARG...) runs vlmprops so, settings(...)
# vlmsettings.
function(run_tool tool root out_var)
  execute_process(COMMAND ${tool} --sysroot ${WORK}/${root} --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    get_filename_component(name ${tool} NAME)
    fail("${name} ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(run root out_var)
  run_tool(${TOOL} ${root} out ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(settings root out_var)
  run_tool(${SETTINGS} ${root} out ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# tool_status(TOOL ROOT STATUS OUT_VAR ARG...): TOOL on WORK/ROOT ends with
# the exit status STATUS; its error output, then its output. run_status(ROOT
# STATUS OUT_VAR ARG...) runs vlmprops so, settings_status(...) vlmsettings.
function(tool_status tool root status out_var)
  execute_process(COMMAND ${tool} --sysroot ${WORK}/${root} --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL ${status})
    get_filename_component(name ${tool} NAME)
    fail("${name} ${ARGN}: exit ${rc}, not ${status}: ${err}\n${out}")
  endif()
  set(${out_var} "${err}${out}" PARENT_SCOPE)
endfunction()

function(run_status root status out_var)
  tool_status(${TOOL} ${root} ${status} out ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(settings_status root status out_var)
  tool_status(${SETTINGS} ${root} ${status} out ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# digest(ROOT OUT_VAR): every file below WORK/ROOT by its path there, with
# its SHA-256, one line each.
function(digest root out_var)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${WORK}/${root}/*)
  list(SORT files)
  set(all "")
  foreach(f ${files})
    # The registry by what it holds: its log and index change with every
    # process that opens it, and the log holds commits not yet folded in.
    if(f MATCHES "/registry\\.db-(wal|shm)$")
      continue()
    elseif(f MATCHES "/registry\\.db$")
      execute_process(COMMAND ${SQLITE3} -readonly ${f} .dump RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
      if(NOT rc EQUAL 0)
        fail("sqlite3 ${f}: exit ${rc}: ${err}")
      endif()
      string(SHA256 d "${dump}")
    else()
      file(SHA256 ${f} d)
    endif()
    file(RELATIVE_PATH name ${WORK}/${root} ${f})
    string(APPEND all "${d}  ./${name}\n")
  endforeach()
  set(${out_var} "${all}" PARENT_SCOPE)
endfunction()

# expect_root_kept(ROOT RESULT ARG...): vlmprops on WORK/ROOT: the sheet
# ends with RESULT (ok, cancel) and every file below the root is as it was.
# expect_cancel_keeps_root(ROOT ARG...) is the same with Cancel.
function(expect_root_kept root result)
  digest(${root} before)
  run(${root} out ${ARGN})
  expect("${out}" "result ${result}\n")
  digest(${root} after)
  if(NOT before STREQUAL after)
    fail("${result} changed the system root:\n${before}---\n${after}")
  endif()
endfunction()

function(expect_cancel_keeps_root root)
  expect_root_kept(${root} cancel ${ARGN})
endfunction()

# print_job(ROOT JOB OUT_VAR ARG...): JOB printed for the user of WORK/ROOT
# into WORK/ROOT.prn (the further arguments go to vlmprint); the job as
# pxldump reads it, its job header included. A failing vlmprint or pxldump
# fails the test.
function(print_job root job out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/${root}
                          ${PRINT} -d ${DRIVER} ${ARGN} -o ${WORK}/${root}.prn ${job}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("vlmprint ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
  execute_process(COMMAND ${DUMP} ${WORK}/${root}.prn RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("pxldump: exit ${rc}: ${err}")
  endif()
  set(${out_var} "${dump}" PARENT_SCOPE)
endfunction()

# driver_copy(): DRIVER becomes WORK/driver, a copy of the build's, for a
# test that changes files of the folder.
macro(driver_copy)
  file(MAKE_DIRECTORY ${WORK}/driver)
  file(GLOB entries LIST_DIRECTORIES false ${DRIVER}/*)
  file(COPY ${entries} DESTINATION ${WORK}/driver)
  set(DRIVER ${WORK}/driver)
endmacro()

# sibling(NAME CHANGE...): a sibling of the sample model: WORK/NAME/driver
# holds the driver folder's files with the description compiled from the
# sample's, each "file|from|to" change made (the text must be there to change).
function(sibling name)
  file(MAKE_DIRECTORY ${WORK}/${name}/source ${WORK}/${name}/driver)
  file(GLOB sources ${MODEL}/*.vpds)
  file(COPY ${sources} DESTINATION ${WORK}/${name}/source)
  foreach(change ${ARGN})
    string(REPLACE "|" ";" parts "${change}")
    list(GET parts 0 part)
    list(GET parts 1 from)
    list(GET parts 2 to)
    file(READ ${WORK}/${name}/source/${part} text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
      fail("the sample's ${part} has no '${from}' to change")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE ${WORK}/${name}/source/${part} "${text}")
  endforeach()
  file(GLOB entries LIST_DIRECTORIES false ${DRIVER}/*)
  file(COPY ${entries} DESTINATION ${WORK}/${name}/driver)
  file(REMOVE ${WORK}/${name}/driver/VLMDRVXD.VPD)
  execute_process(COMMAND ${VPDC} ${WORK}/${name}/source/model.vpds -o ${WORK}/${name}/driver/VLMDRVXD.VPD
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("vpdc: ${rc} ${err}")
  endif()
endfunction()
