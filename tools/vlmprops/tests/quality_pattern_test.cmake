# The Quality page's Pattern reaches the page: a hatch brush's 8 x 8 cell
# is laid over 8 dots with Fine, and over the resolution's factor of that
# with Coarse (the sample's 8 at 600 dpi, 4 at 1200 dpi), whichever way the
# choice came: the mouse, the keyboard, the page's Default, a favourite, an
# imported settings file or vlmprint -s.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(printer "QX380-2 Series")
file(WRITE ${WORK}/hatch.job "document Pattern\npage\nbrush hatch cross #000000\nrect 300 300 1300 1300\n")

# expect_cell(ROOT DOTS WHAT ARG...): the hatch job printed for ROOT (with
# vlmprint's ARGs) lays its pattern over DOTS x DOTS dots.
function(expect_cell root dots what)
  print_job(${root} ${WORK}/hatch.job dump ${ARGN})
  string(REGEX MATCHALL "BeginRastPattern [^\n]*" patterns "${dump}")
  if(NOT patterns)
    fail("${what}: no raster pattern in:\n${dump}")
  endif()
  foreach(p IN LISTS patterns)
    expect("${p}" "SourceWidth=8 SourceHeight=8 DestinationSize=(${dots},${dots})")
  endforeach()
endfunction()

# The sample's default is Coarse at 600 dpi; -s chooses for one job.
expect_cell(defaults 64 "the default")
expect_cell(defaults 8 "Fine by -s" -s nColorPattern=0)
expect_cell(defaults 32 "Coarse at 1200 dpi by -s" -s byResolution=1)
expect_cell(defaults 8 "Fine at 1200 dpi by -s" -s byResolution=1 -s nColorPattern=0)

# The page (vlmprops lists the fields that differ from the defaults): Fine by the mouse, Coarse by the keyboard at 1200 dpi, then the
# page's Default (Coarse, 600 dpi).
file(WRITE ${WORK}/fine.txt "tab Quality\nselect ctl::kPattern Fine\nok\n")
file(WRITE ${WORK}/keys.txt "tab Quality\nselect ctl::kResolution 1200 dpi\nkey ctl::kPattern c\nok\n")
file(WRITE ${WORK}/default.txt "tab Quality\nclick ctl::kDefaultButton\nok\n")
run(page out --script ${WORK}/fine.txt)
expect("${out}" "result ok\n" "nColorPattern 0\n")
expect_cell(page 8 "Fine on the page")
run(page out --script ${WORK}/keys.txt)
expect("${out}" "result ok\n" "byResolution 1\n")
expect_not("${out}" "nColorPattern 0\n")
expect_cell(page 32 "Coarse by the keyboard at 1200 dpi")
run(page out --script ${WORK}/default.txt)
expect("${out}" "result ok\n")
expect_not("${out}" "nColorPattern 0\n" "byResolution 1\n")
expect_cell(page 64 "the page's Default")

# A favourite saved with Fine, applied over Coarse; a settings file with Fine imported.
run(stored out --script ${WORK}/fine.txt)
settings(stored out favourites ${printer} save Fine)
settings(stored out export ${printer} ${WORK}/fine.vsf)
run(stored out --script ${WORK}/default.txt)
expect_cell(stored 64 "Coarse before the favourite")
settings(stored out favourites ${printer} apply Fine)
expect_cell(stored 8 "the favourite")
run(stored out --script ${WORK}/default.txt)
settings(stored out import ${printer} ${WORK}/fine.vsf)
expect_cell(stored 8 "the imported file")
