# The texts a model's description gives its pages and dialogs, as a user
# reads them: on a sibling of the sample whose device draws the copy protect
# (the tabbed editor and its density dialogs) and whose description words
# My Tab's edit button and guide, the Stamp page's Watermark check box, the
# print-item page's two group boxes and the density dialogs' labels and range
# ends its own way. Each text is read from the controls kept beside the
# window's picture.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
sibling(texts "switches.vpds|CopyProtect = Driver|CopyProtect = Enable"
        "switches.vpds|CopyProtect_DlgType = DriverTYPE3|CopyProtect_DlgType = TYPE1"
        "texts.vpds|MT_Setting \"Edit My Tab...\"|MT_Setting \"Arrange My Tab...\""
        "texts.vpds|MT_MoreInfo \"Help\"|MT_MoreInfo \"Details\""
        "texts.vpds|MT_NoMoreInfo \"Do not show this guide again\"|MT_NoMoreInfo \"Hide this guide\""
        "texts.vpds|\n  Watermark \"Watermark\"|\n  Watermark \"Print a watermark\""
        "texts.vpds|CPE_Type \"Print\"|CPE_Type \"Items to print\""
        "texts.vpds|CPE_TextSetting \"Text Setting\"|CPE_TextSetting \"Lettering\""
        "texts.vpds|CPE_CP_Density \"Density\"|CPE_CP_Density \"Shade\""
        "texts.vpds|CPE_CP_Density_Light \"Light\"|CPE_CP_Density_Light \"Lo %d\""
        "texts.vpds|CPE_CP_Density_Dark \"Dark\"|CPE_CP_Density_Dark \"Hi +%d\""
        "texts.vpds|CPE_CP_Contrast_Min \"-2\"|CPE_CP_Contrast_Min \"Soft\""
        "texts.vpds|CPE_SS_Density \"Density\"|CPE_SS_Density \"Ink\""
        "texts.vpds|CPE_SS_Density_Light \"Light\"|CPE_SS_Density_Light \"Lo %d\""
        "texts.vpds|CPE_SS_Density_Dark \"Dark\"|CPE_SS_Density_Dark \"Hi +%d\"")
set(DRIVER ${WORK}/texts/driver)

file(WRITE ${WORK}/texts.txt
     "picture mytab\ntab Overlay\npicture stamp\nclick ctl::kCopyProtectCheck\nclick ctl::kCopyProtectSetting\n"
     "picture print-items\ntab 1\nclick ctl::kCPDensityButton\npicture pattern-density\ncancel\n"
     "click ctl::kCPMethodStamp\nclick ctl::kSSDensityButton\npicture stamp-density\ncancel\ncancel\ncancel\n")
run(root out --script ${WORK}/texts.txt --shots ${WORK}/shots)
expect("${out}" "result cancel\n")
expect_pictures(${WORK}/shots mytab stamp print-items pattern-density stamp-density)

# Each row: picture, control, class, the text the description gives it.
set(rows
    "mytab|ctl::kMyTabEditButton|811|Button|Arrange My Tab..."
    "mytab|ctl::kMyTabGuideHelp|813|Button|Details"
    "mytab|ctl::kMyTabGuideHide|814|Button|Hide this guide"
    "stamp|ctl::kWatermarkCheck|1208|Button|Print a watermark"
    "print-items|ctl::kCPTypeGroup|2127|Button|Items to print"
    "print-items|ctl::kCPTextSettingGroup|2140|Button|Lettering"
    "pattern-density|ctl::kCPDensityLabel|2093|Static|Shade"
    "pattern-density|ctl::kAdjDensityLight|2097|Static|Lo -1"
    "pattern-density|ctl::kAdjDensityDark|2098|Static|Hi +1"
    "pattern-density|ctl::kCpAdjContrastMin|2120|Static|Soft"
    "stamp-density|ctl::kStampDensityLabel|2106|Static|Ink"
    "stamp-density|ctl::kSSAdjDensityLight|2111|Static|Lo -1"
    "stamp-density|ctl::kSSAdjDensityDark|2112|Static|Hi +1")
foreach(row ${rows})
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 picture)
  list(GET parts 1 name)
  list(GET parts 2 id)
  list(GET parts 3 class)
  list(GET parts 4 text)
  file(READ ${WORK}/shots/${picture}.controls controls)
  shown_control(found "${controls}" ${id} ${class} "${text}")
  if(NOT found)
    fail("${picture}: ${name} (${id}) does not show \"${text}\":\n${controls}")
  endif()
endforeach()
