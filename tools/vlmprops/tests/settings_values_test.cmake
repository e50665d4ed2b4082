# Values on the way in, along the user's path (settings file or typed name,
# then the stored settings, the sheet and the next job):
# - a settings file whose paper or orientation the field cannot hold or the
#   model does not offer is refused by vlmsettings import (result 7, the key
#   named) and the sheet and the next job stay on Letter, portrait, bound on
#   the left; one without [ExcelJobCtrl] leaves Excel job control as it was;
# - a watermark record whose angle is beyond 16 bits is refused, not cut;
# - a watermark text of Japanese and Latin characters in the default face
#   prints its Japanese characters from a downloaded font, not as "?";
# - favourite names are taken without the blanks at their ends, so they
#   neither take a driver's name nor make a second entry that looks the same.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(printer "QX380-2 Series")
file(WRITE ${WORK}/one-page.job "document Values\npage 1\n")
file(WRITE ${WORK}/ok.txt "tab Basics\nok\n")

settings(root exported export ${printer} ${WORK}/first.vsf)
print_job(root ${WORK}/one-page.job before)
expect("${before}" "@PJL SET PAPER=LETTER" "@PJL SET BINDING=LONGEDGELEFT")

# refused(LABEL SED NOTE): the file made from first.vsf by SED is refused with
# NOTE; the stored settings, the sheet and the next job are as before.
function(refused label edit note)
  execute_process(COMMAND sed "${edit}" ${WORK}/first.vsf OUTPUT_FILE ${WORK}/${label}.vsf)
  file(SHA256 ${WORK}/first.vsf original)
  file(SHA256 ${WORK}/${label}.vsf changed)
  if(original STREQUAL changed)
    fail("${label}: the edit changed nothing")
  endif()
  settings_status(root 1 out import ${printer} ${WORK}/${label}.vsf)
  expect("${out}" "result 7:" "${note}")
  settings(root again export ${printer} ${WORK}/again.vsf)
  file(SHA256 ${WORK}/again.vsf after)
  if(NOT original STREQUAL after)
    fail("${label}: the refused import changed the stored settings")
  endif()
  run(root sheet --script ${WORK}/ok.txt)
  expect("${sheet}" "orientation 1\n" "papersize 1\n")
  print_job(root ${WORK}/one-page.job dump)
  expect("${dump}" "@PJL SET PAPER=LETTER" "@PJL SET BINDING=LONGEDGELEFT")
  expect_not("${dump}" "PAPER=CUSTOM")
endfunction()

refused(paper-minus-one "s/^nPaperSize=1\\r$/nPaperSize=-1\\r/"
        "The value nPaperSize=-1 of the section [OEMDEV] is not one the model offers")
refused(paper-int-max "s/^nPaperSize=1\\r$/nPaperSize=2147483647\\r/"
        "The value nPaperSize=2147483647 of the section [OEMDEV] does not fit its field")
refused(paper-int-min "s/^nPaperSize=1\\r$/nPaperSize=-2147483648\\r/"
        "The value nPaperSize=-2147483648 of the section [OEMDEV] does not fit its field")
refused(orientation-minus-one "s/^nOrientation=1\\r$/nOrientation=-1\\r/"
        "The value nOrientation=-1 of the section [OEMDEV] does not fit its field")
refused(orientation-three "s/^nOrientation=1\\r$/nOrientation=3\\r/"
        "The value nOrientation=3 of the section [OEMDEV] is not one the model offers")
refused(angle-int-max "s/^WMInfo1\\.nAngle=45\\r$/WMInfo1.nAngle=2147483647\\r/"
        "The value WMInfo1.nAngle=2147483647 of the section [Watermark_Public] does not fit its field")

# A file without Excel job control leaves the user's value (1) as it was.
expect("${exported}" "result 0")
file(STRINGS ${WORK}/first.vsf excel REGEX "^ExcelJobCtrl=")
expect("${excel}" "ExcelJobCtrl=1")
execute_process(COMMAND sed "/^\\[ExcelJobCtrl\\]\\r$/,/^\\r$/d" ${WORK}/first.vsf OUTPUT_FILE ${WORK}/no-excel.vsf)
file(STRINGS ${WORK}/no-excel.vsf gone REGEX "ExcelJobCtrl")
if(gone)
  fail("the section is still there: ${gone}")
endif()
settings(root imported import ${printer} ${WORK}/no-excel.vsf)
settings(root again export ${printer} ${WORK}/again.vsf)
file(STRINGS ${WORK}/again.vsf excel REGEX "^ExcelJobCtrl=")
expect("${excel}" "ExcelJobCtrl=1")

# A Japanese and German watermark in the default face: the Japanese
# characters are glyphs of a downloaded font, the German ones the printer
# font's bytes; no character goes out as "?" (63).
file(WRITE ${WORK}/mixed.txt "tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\n"
                             "click ctl::kWmkNewAdd\ntype ctl::kWmkName Mixed\ntype ctl::kWmkText 機密 Größe\n"
                             "click ctl::kWmkSharing\nok\nok\n")
run(mixed chosen --script ${WORK}/mixed.txt)
expect("${chosen}" "WmkInfo.szWmkStr \"機密 Größe\"")
print_job(mixed ${WORK}/one-page.job dump)
expect("${dump}" "BeginFontHeader FontName=\"TT00IPAPGothic\"" "TextData=[2](27231,23494)"
       "TextData=[6](32,71,114,246,223,101)")
expect_not("${dump}" "63,63")

# Favourite names without their end blanks: the driver's name is refused,
# a second "Handout" too, and " Spaced " is kept as "Spaced".
settings_status(names 1 out favourites ${printer} save "Factory Defaults ")
expect("${out}" "the driver keeps that name for its own")
settings(names out favourites ${printer} save "Handout")
settings_status(names 1 out favourites ${printer} save "Handout ")
expect("${out}" "a favourite of that name exists")
settings(names out favourites ${printer} save " Spaced ")
settings(names listed favourites ${printer} list)
expect("${listed}" "personal\tHandout\t" "personal\tSpaced\t")
expect_not("${listed}" "Handout \t" " Spaced")
# The sheet's Save dialog: "Handout" and a typed space is "Handout".
file(WRITE ${WORK}/save.txt "tab Basics\nclick ctl::kCollate\nclick ctl::kFavoritesSave\ntype ctl::kFavName Handout\n"
                            "key ctl::kFavName space\nanswer ok\nok\ncancel\ncancel\n")
run(names saved --script ${WORK}/save.txt)
expect("${saved}" "message warning ok: The name \"Handout\" is already used.")
