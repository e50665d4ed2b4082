# The layer check over small trees that keep the rule and trees that break it
# in each way the check knows: one with layer folders ("low" below "high"), as
# the UI library has, and one whose first-level folders are the layers
# ("base", "mid" and "side" of one rank, "top"), as the rendering core has.
# Each tree's map is the Markdown file beside it (<tree>.md).
#   cmake -DCHECK=<layer_check.cmake> -DTREES=<folder of the trees> -P layer_check_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

function(run_check tree layers result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREES}/${tree} -DLAYERS=${layers} -DMAP=${TREES}/${tree}.md
                          -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_pass tree layers)
  run_check(${tree} "${layers}" code out)
  expect_outcome(pass "the sound tree ${tree}" "${code}" "${out}")
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_fail tree layers)
  run_check(${tree} "${layers}" code out)
  expect_outcome(fail "the broken tree ${tree}" "${code}" "${out}")
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Includes of another root (also one that ".." leads out of the library) and
# of the file's own folder are not counted; a ".." include that stays in the
# rule is; a test may include upward and use test support.
expect_pass(sound "low\;high")
expect_line("${out}" "6 includes of the layers checked, none upward; 1 cycle(s) inside layers")
expect_line("${out}" "folders that include each other: low/a low/c")

expect_fail(broken "low\;high")
expect_line("${out}" "low/a/a.h: includes \"high/b/b.h\" of layer high, above its own layer low")
expect_line("${out}" "low/a/reach.cpp: includes \"../../high/b/b.h\" (high/b/b.h) of layer high, above its own layer low")
expect_line("${out}" "high/b/b.cpp: includes test support \"high/b/tests/helper.h\"")
expect_line("${out}" "stray/: a folder outside the layers")
expect_line("${out}" "high/b/: no row in ${TREES}/broken.md")
expect_line("${out}" "5 fault(s) in the layers")
# A test of the lower layer may include the higher one.
expect_no_line("${out}" "a_test.cpp")

# Folders of one rank may include each other (a cycle, reported); ".." from a
# folder reaches its sibling folders.
expect_pass(flat/sound "base\;mid+side\;top")
expect_line("${out}" "5 includes of the layers checked, none upward; 1 cycle(s) inside layers")
expect_line("${out}" "folders that include each other: mid side")

expect_fail(flat/broken "base\;mid+side\;top")
expect_line("${out}" "base/base.h: includes \"top/top.h\" of layer top, above its own layer base")
expect_line("${out}" "mid/mid.cpp: includes \"../top/top.h\" (top/top.h) of layer top, above its own layer mid")
expect_line("${out}" "2 fault(s) in the layers")
