# The Layout page of the printing preferences on the build's own driver
# folder, as a user meets it: 4 pages per sheet stored on OK and read back,
# and the next job an application prints imposes four pages on a side; a
# booklet stored and printed as one; the chapter list refused with its
# message and stored once mended; Booklet refused on A5; a poster at manual
# zoom forcing 2 pages per sheet, answered Yes and No; Booklet turning pages
# per sheet off, answered Yes and No; Cancel leaving every file of the system
# root as it was. Each part starts from a system root of
# its own.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/nup.txt "tab Layout\nclick ctl::kNupCheck\nselect ctl::kNupList 4 pages\nok\n")
file(WRITE ${WORK}/booklet.txt "tab Basics\nselect ctl::kPaperSize A4 (210 x 297 mm)\ntab Layout\n"
                               "select ctl::kDoubleSidesList Booklet\nok\n")
file(WRITE ${WORK}/chapters.txt "tab Layout\nclick ctl::kChapterCheck\ntype ctl::kChapterPages 1-3,2\nok\n"
                                "type ctl::kChapterPages 3,1-2,5,4\nok\n")
file(WRITE ${WORK}/refused.txt "tab Basics\nselect ctl::kPaperSize A5 (148 x 210 mm)\ntab Layout\n"
                               "select ctl::kDoubleSidesList Booklet\nok\n")
# A poster chosen, then manual zoom (which turns pages per sheet off), then
# pages per sheet ticked again.
string(CONCAT poster "tab Layout\nclick ctl::kNupCheck\nselect ctl::kNupList Poster 2 x 2\ntab Basics\nanswer yes\n"
                     "click ctl::kZoomManual\ntab Layout\n")
file(WRITE ${WORK}/yes.txt "${poster}answer yes\nclick ctl::kNupCheck\nok\n")
file(WRITE ${WORK}/no.txt "${poster}answer no\nclick ctl::kNupCheck\nok\n")
file(WRITE ${WORK}/visit.txt "tab Layout\ncancel\n")
file(WRITE ${WORK}/cancelled.txt "tab Layout\nclick ctl::kNupCheck\nselect ctl::kNupList 4 pages\n"
                                 "click ctl::kRotate180\nclick ctl::kDefaultButton\ncancel\n")
file(WRITE ${WORK}/four-pages.job "document Layout\npage 4\n")

function(count_pages dump out_var)
  string(REGEX MATCHALL "BeginPage" pages "${dump}")
  list(LENGTH pages n)
  set(${out_var} ${n} PARENT_SCOPE)
endfunction()

# 4 pages per sheet: stored, read back, pictured, and the next job prints
# its four pages on one side.
run(nup nup --script ${WORK}/nup.txt --shots ${WORK}/nup-shots)
expect("${nup}" "result ok\n")
expect("${nup}" "bNup 1\n")
expect("${nup}" "nNup 2\n")
expect_pictures(${WORK}/nup-shots 03-Layout)
run(nup again)
expect("${again}" "result cancel\n")
print_job(nup ${WORK}/four-pages.job nup_job)
expect("${nup_job}" "@PJL SET NUP=4")
count_pages("${nup_job}" nup_pages)
if(NOT nup_pages EQUAL 1)
  fail("4-up printed ${nup_pages} sides:\n${nup_job}")
endif()

# A booklet the driver makes: stored with its public duplex field; printed
# two-sided, two pages on each side.
run(booklet booklet --script ${WORK}/booklet.txt --shots ${WORK}/booklet-shots)
expect("${booklet}" "result ok\n")
expect("${booklet}" "nDuplex 3\n")
expect("${booklet}" "byNupPages 0\n")
print_job(booklet ${WORK}/four-pages.job booklet_job)
expect("${booklet_job}" "@PJL SET DUPLEX=ON")
count_pages("${booklet_job}" booklet_pages)
if(NOT booklet_pages EQUAL 2)
  fail("the booklet printed ${booklet_pages} sides:\n${booklet_job}")
endif()

# Chapter pages named twice: the message, the page kept; mended, stored
# sorted and merged.
run(chapters chapters --script ${WORK}/chapters.txt)
expect("${chapters}" "message warning ok: These chapter pages are named more than once: 2\n")
expect("${chapters}" "bChapterMode 1\n")
expect("${chapters}" "szChapterPage \"1-5\"\n")

# Booklet is ruled out on A5: refused with the rule's warning.
run(refused refused --script ${WORK}/refused.txt)
expect("${refused}" "message warning ok: This choice is not available with the current settings: / A booklet cannot be made on A5 paper or envelopes.\n")
expect("${refused}" "duplex 1\n")
expect_not("${refused}" "nDuplex")

# A poster at manual zoom: ticking pages per sheet asks; Yes takes 2 pages
# per sheet with it, No leaves the poster chosen and pages per sheet off.
run(yes yes --script ${WORK}/yes.txt --shots ${WORK}/yes-shots)
expect("${yes}" "message question yes: Other settings change with this choice: / Posters are printed at automatic zoom: 2 pages per sheet is chosen instead.\n")
expect("${yes}" "bNup 1\n")
expect_not("${yes}" "nNup")
run(no no --script ${WORK}/no.txt)
expect("${no}" "message question no: Other settings change with this choice: / Posters are printed at automatic zoom: 2 pages per sheet is chosen instead.\n")
expect("${no}" "nNup 7\n")
expect_not("${no}" "bNup")

# Pages per sheet and then Booklet: the booklet places its own two pages a
# side, so choosing it asks to turn pages per sheet off. Yes: the box is
# cleared and stays greyed while Booklet is chosen, the record holds the
# booklet alone, and the next job prints a booklet without an N-up line.
# No: the booklet is not chosen and 2 pages per sheet stays.
string(CONCAT nup_booklet "tab Basics\nselect ctl::kPaperSize A4 (210 x 297 mm)\ntab Layout\nclick ctl::kNupCheck\n"
                          "select ctl::kNupList 2 pages\n")
file(WRITE ${WORK}/nup-booklet-yes.txt "${nup_booklet}answer yes\nselect ctl::kDoubleSidesList Booklet\n"
                                       "picture booklet\nok\n")
file(WRITE ${WORK}/nup-booklet-no.txt "${nup_booklet}answer no\nselect ctl::kDoubleSidesList Booklet\nok\n")
file(WRITE ${WORK}/eight-pages.job "document Layout\npage 8\n")
set(booklet_question "message question yes: Other settings change with this choice: / A booklet places two pages on each side of a sheet: pages per sheet is turned off.\n")
run(nup-booklet booklet_yes --script ${WORK}/nup-booklet-yes.txt --shots ${WORK}/nup-booklet-shots)
expect("${booklet_yes}" "${booklet_question}" "nDuplex 3\n")
expect_not("${booklet_yes}" "bNup")
file(READ ${WORK}/nup-booklet-shots/booklet.controls controls)
matches(greyed "(^|\n)1779\tButton\t[^\t]*\tshown\tdisabled\t[^\n]*\n1779\t\\+check\tunchecked\n" "${controls}")
if(NOT greyed)
  fail("with Booklet chosen pages per sheet is not cleared and greyed:\n${controls}")
endif()
print_job(nup-booklet ${WORK}/eight-pages.job booklet_job)
expect("${booklet_job}" "@PJL SET DUPLEX=ON")
expect_not("${booklet_job}" "@PJL SET NUP=")
count_pages("${booklet_job}" booklet_pages)
if(NOT booklet_pages EQUAL 4)
  fail("the 8-page booklet printed ${booklet_pages} sides:\n${booklet_job}")
endif()
string(REPLACE "question yes" "question no" booklet_question "${booklet_question}")
run(nup-booklet-no booklet_no --script ${WORK}/nup-booklet-no.txt)
expect("${booklet_no}" "${booklet_question}" "bNup 1\n")
expect_not("${booklet_no}" "nDuplex")
print_job(nup-booklet-no ${WORK}/eight-pages.job nup_job)
expect("${nup_job}" "@PJL SET NUP=2" "@PJL SET DUPLEX=OFF")

# Cancel after changes and Default: every file of the system root as it was.
run(cancel first --script ${WORK}/visit.txt)
run(cancel second --script ${WORK}/visit.txt)
expect_cancel_keeps_root(cancel --script ${WORK}/cancelled.txt)
