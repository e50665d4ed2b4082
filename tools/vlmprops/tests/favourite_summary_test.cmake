# The settings summary under Edit Favourites as the user reads it, from the
# controls kept beside vlmprops' pictures: a favourite saved with Paper
# Option 1 on, Rotate 180 and a bold watermark at three quarters of its
# density shows those as the pages and Watermark Setting show them: a tick
# (also on the selected row), the style's name, the slider's share, and each
# row named as its page or dialog labels the setting.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

set(tabs Basics Layout Finish "Cover Page" Overlay Quality Other)
string(CONCAT script "tab Basics\nclick ctl::kPaperOption1\ntab Layout\nclick ctl::kRotate180\n"
           "tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\n"
           "select ctl::kWmkStyle Bold\ntrackbar ctl::kWmkDensity 192\npicture watermark-setting\nok\n")
foreach(tab ${tabs})
  string(APPEND script "tab ${tab}\npicture page-${tab}\n")
endforeach()
string(APPEND script "click ctl::kFavoritesSave\ntype ctl::kFavName Summary\nok\nclick ctl::kFavoritesEdit\n"
                     "select ctl::kFavEditList Summary\nclick ctl::kFavEditSummaryToggle\n"
                     "select ctl::kFavEditSummaryList Paper Option 1\n")
foreach(tab ${tabs})
  string(APPEND script "tab ${tab}\npicture summary-${tab}\n")
endforeach()
file(WRITE ${WORK}/summary.txt "${script}ok\nok\n")
run(root saved --script ${WORK}/summary.txt --shots ${WORK}/shots)
expect("${saved}" "szEasySetEntryName \"Summary\"\n")

# The controls beside the summary's pictures, tab by tab.
function(summary tab out_var)
  file(READ "${WORK}/shots/summary-${tab}.controls" text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
# expect_row(CONTROLS IMAGE INDENT CELL...): the summary's list view (1916)
# has that row.
function(expect_row controls image indent)
  list_row(found "${controls}" 1916 ${image} ${indent} ${ARGN})
  if(NOT found)
    fail("no row ${image} ${indent} ${ARGN} in the summary:\n${controls}")
  endif()
endfunction()
summary(Basics basics)
summary(Layout layout)
summary(Overlay overlay)
# On is a ticked box (image 2), off an empty one, the chosen row too.
expect("${basics}" "1916\t+row\t2\t0\tPaper Option 1\t\t\tselected\n")
expect_row("${basics}" 1 0 Offset)
expect_row("${layout}" 2 0 "Rotate 180")
expect_row("${overlay}" 2 0 Watermark Confidential)
expect_row("${overlay}" * 1 Style Bold)
expect_row("${overlay}" * 1 "Font Density" 75%)
expect_row("${overlay}" * 1 Frame None)
expect_not("${overlay}" "\tStyle\t3\t" "\tDensity\t192\t")

# Each name a page or Watermark Setting shows (its accelerator and colon
# aside) names the summary's row of that setting.
set(labels
    "Basics|Original &Size:|Original Size" "Basics|Paper Sou&rce:|Paper Source" "Basics|C&ollate|Collate"
    "Basics|O&ffset|Offset" "Basics|Paper Option &1|Paper Option 1"
    "Layout|Rotate 180|Rotate 180" "Layout|Double Sides|Double Sides" "Layout|Binding Edge|Binding Edge"
    "Layout|Chapter Division Input Page Num|Chapter Division Input Page Num"
    "Layout|Binding Margin|Binding Margin" "Layout|Image Shift|Image Shift" "Layout|Tab Image Shift|Tab Image Shift"
    "Finish|Centre Staple|Centre Staple" "Finish|Division Finish|Division Finish"
    "Finish|Finish Tray|Finish Tray" "Finish|Finish Tray Mode|Finish Tray Mode"
    "Cover Page|Front Cover Page|Front Cover Page" "Cover Page|Separator Page Input Tray|Separator Page Input Tray"
    "Cover Page|OHP Interleave|OHP Interleave"
    "Overlay|Watermark|Watermark" "Overlay|Copy Protect|Copy Protect" "Overlay|Date/Time|Date/Time"
    "Overlay|Page Number|Page Number" "Overlay|Header / Footer|Header / Footer"
    "Quality|Toner Save|Toner Save" "Quality|Resolution|Resolution" "Quality|Font Setting...|Font Setting"
    "Other|MS-&PowerPoint Job Control|MS-PowerPoint Job Control" "Other|Check &Blank Ratio|Check Blank Ratio"
    "watermark-setting|String|String" "watermark-setting|Font Density|Font Density"
    "watermark-setting|Transparent Text|Transparent Text" "watermark-setting|1st Page Only|1st Page Only")
foreach(row ${labels})
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 where)
  list(GET parts 1 shown)
  list(GET parts 2 named)
  set(page_picture "${WORK}/shots/page-${where}.controls")
  set(tab ${where})
  if(where STREQUAL "watermark-setting")
    set(page_picture "${WORK}/shots/watermark-setting.controls")
    set(tab Overlay)
  endif()
  file(READ "${page_picture}" page)
  shown_control(shows "${page}" * * "${shown}")
  if(NOT shows)
    fail("the ${where} picture shows no \"${shown}\":\n${page}")
  endif()
  summary(${tab} rows)
  set(found FALSE)
  foreach(indent 0 1 2)
    list_row(at "${rows}" 1916 * ${indent} "${named}")
    if(at)
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    fail("the ${tab} summary has no row \"${named}\", as the ${where} picture names it:\n${rows}")
  endif()
endforeach()
