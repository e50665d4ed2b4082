# The Quality page's Image Compression reaches the page. An application hands
# its photos bottom-up, as Windows applications mostly keep them: with
# "Photo (JPEG)" (the sample's default) a photo of 1,280 pixels or more across
# prints as JPEG, a narrower one in rows; "Lossless" prints every photo in
# rows; a photo handed top-down (dib topdown) prints in rows either way. The
# choice by vlmprint -s, an imported settings file and the page's Default (the
# page's list is greyed in a grey job, and the sample prints only those); the
# mode the model does not offer is refused.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
foreach(photo wide=1300x600 narrow=1000x600)
  string(REPLACE "=" ";" parts "${photo}")
  list(GET parts 0 name)
  list(GET parts 1 size)
  execute_process(COMMAND python3 ${SAMPLES}/../scripts/make-sample-images --photo ${size} ${WORK}/${name}.png
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("make-sample-images: ${rc} ${err}")
  endif()
  file(WRITE ${WORK}/${name}.job "document Photo\nimage p ${name}.png\npage\nstretch p 300 300 2900 1500\n")
endforeach()
file(WRITE ${WORK}/topdown.job "document Photo\nimage p wide.png\npage\ndib topdown\nstretch p 300 300 2900 1500\n")

# expect_photo(ROOT JOB FORM WHAT ARG...): JOB printed for ROOT (with
# vlmprint's ARGs) sends its photo as FORM: jpeg or rows.
function(expect_photo root job form what)
  print_job(${root} ${WORK}/${job}.job dump ${ARGN})
  string(REGEX MATCHALL "ReadImage [^\n]*" reads "${dump}")
  if(NOT reads)
    fail("${what}: no image in:\n${dump}")
  endif()
  if(form STREQUAL "jpeg")
    expect("${reads}" "CompressMode=2")
  else()
    expect_not("${reads}" "CompressMode=2")
  endif()
endfunction()

expect_photo(defaults wide jpeg "a wide photo with the default")
expect_photo(defaults narrow rows "a photo narrower than 1,280 pixels")
expect_photo(defaults topdown rows "a photo handed top-down")
expect_photo(defaults wide rows "Lossless by -s" -s nCompressMode=3)
expect_photo(defaults wide jpeg "Photo (JPEG) by -s" -s nCompressMode=4)
execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/defaults
                        ${PRINT} -d ${DRIVER} -s nCompressMode=5 -o ${WORK}/refused.prn ${WORK}/wide.job
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  fail("a compression the model does not offer printed: ${rc} ${err}")
endif()
expect("${err}" "setting \"nCompressMode\": not a value the printer offers (it may be 3 or 4)")

# "Lossless" from an imported settings file, and the page's Default after it.
set(printer "QX380-2 Series")
settings(stored out export ${printer} ${WORK}/first.vsf)
execute_process(COMMAND sed "s/^nCompressMode=4\r$/nCompressMode=3\r/" ${WORK}/first.vsf
                OUTPUT_FILE ${WORK}/lossless.vsf)
settings(stored out import ${printer} ${WORK}/lossless.vsf)
expect("${out}" "result 0:")
expect_photo(stored wide rows "Lossless from a settings file")
file(WRITE ${WORK}/default.txt "tab Quality\nclick ctl::kDefaultButton\nok\n")
run(stored out --script ${WORK}/default.txt)
expect("${out}" "result ok\n" "nCompressMode 4\n")
expect_photo(stored wide jpeg "the page's Default")
