# The colour popups of the Quality page on a colour sibling of the sample
# (its description with Color Adjustment of type 2, Color Setting of type 1
# and the profile tools switched on), as a user meets them: brightness and
# contrast typed in Color Adjustment and stored on OK, carried by the next
# job; a profile made by hand in Color Profile Management (opened from Color
# Setting) stored in the user's caches; colour matching chosen in Color
# Setting's lists stored and carried by the next job; Cancel of Color Setting
# leaving the settings as they were.
file(REMOVE_RECURSE ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/page_paths.cmake)

# The colour sibling: Color Adjustment of type 2, Color Setting of type 1, the
# profile tools, and ICM among the colour matchings.
set(colour_switches "switches.vpds|Dlg_ColorSetting = TYPE2|Dlg_ColorSetting = TYPE1"
    "switches.vpds|ColorSetting_DLMgr = Disable|ColorSetting_DLMgr = Enable"
    "switches.vpds|ColorSetting_MngProf = Disable|ColorSetting_MngProf = Enable"
    "texts.vpds|  Color_Custom \"Custom\"|  Color_ICM \"ICM\"\n  Color_Custom \"Custom\"")
sibling(colour "switches.vpds|Dlg_ColorAdjust = Disable|Dlg_ColorAdjust = TYPE2" ${colour_switches})
# Its brother with the second form of Color Adjustment (density too).
sibling(colour3 "switches.vpds|Dlg_ColorAdjust = Disable|Dlg_ColorAdjust = TYPE3" ${colour_switches})
file(RENAME ${WORK}/colour/driver ${WORK}/driver)
set(DRIVER ${WORK}/driver)

file(WRITE ${WORK}/adjust.txt
     "tab Quality\nclick 1295\ntype 1453 27\ntype 1459 -10\npicture color-adjustment\nok\nok\n")
file(WRITE ${WORK}/profiles.txt
     "tab Quality\nselect 1028 Custom\nclick 1007\npicture color-setting\nclick 1528\nclick 1540\n"
     "type 1543 OWN.ICC\ntype 1545 Own profile\npicture profile-management\nok\nok\nok\n")
file(WRITE ${WORK}/cancel.txt "tab Quality\nselect 1028 Custom\nclick 1007\nclick 1528\nclick 1540\ncancel\ncancel\nok\n")
file(WRITE ${WORK}/matching.txt
     "tab Quality\nselect 1028 Custom\nclick 1007\nselect 3347 Vivid\nselect 3359 Smooth\nclick 3361\n"
     "picture color-setting-chosen\nok\nok\n")
file(WRITE ${WORK}/icm.txt "tab Quality\nselect 1028 ICM\nclick 1007\nclick 1360\npicture icm-setting\nok\nok\n")
file(WRITE ${WORK}/adjust2.txt
     "tab Quality\nclick 1295\ntype 1453 -5\ntype 1459 15\ntype 2360 -2\npicture color-adjustment-2\nok\nok\n")
file(WRITE ${WORK}/one-page.job "document Colour\npage 1\n")

# Color Adjustment: brightness is stored cut to a multiple of 5.
run(root adjusted --script ${WORK}/adjust.txt --shots ${WORK}/shots)
expect("${adjusted}" "result ok\n")
expect("${adjusted}" "nMonoBrightness 25\n")
expect("${adjusted}" "nMonoContrast -10\n")
print_job(root ${WORK}/one-page.job job)
expect("${job}" "@PJL SET BRIGHTNESS=+5")
expect("${job}" "@PJL SET CONTRAST=-2")

# Cancel in the profile dialog and in Color Setting changes nothing stored
# but the custom matching chosen on the page.
run(root cancelled --script ${WORK}/cancel.txt)
expect("${cancelled}" "result ok\n")
expect("${cancelled}" "nColorMatch 8\n")
expect_not("${cancelled}" "dwProfSrcType")

# Custom matching chosen in Color Setting's lists is stored on OK and asked
# for by the next job.
run(root matched --script ${WORK}/matching.txt --shots ${WORK}/shots)
expect("${matched}" "result ok\n")
expect("${matched}" "ColorImage.nColorChg 0\n")
expect("${matched}" "ColorChar.nScreen 2\n")
expect("${matched}" "nColorGraphics 0\n")
print_job(root ${WORK}/one-page.job matchedjob)
expect("${matchedjob}" "@PJL SET IMG_RGBCOLORMATCH=IMG_VIVID")
expect("${matchedjob}" "@PJL SET TEXT_HALFTONE=TEXT_SMOOTH")
expect("${matchedjob}" "@PJL SET GRAPHICS=GRAPH_MATCHTEXT")

# A profile made by hand is stored in the user's RGB source cache.
run(root profiles --script ${WORK}/profiles.txt --shots ${WORK}/shots)
expect("${profiles}" "result ok\n")
expect("${profiles}" "dwProfSrcType 1\n")
file(GLOB_RECURSE stores ${WORK}/root/*)
set(found FALSE)
foreach(store ${stores})
  file(STRINGS ${store} hits REGEX "RGBSc0" LIMIT_COUNT 1)
  if(hits)
    set(found TRUE)
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "no RGB source profile cache was written under ${WORK}/root")
endif()
foreach(picture color-adjustment color-setting color-setting-chosen profile-management)
  if(NOT EXISTS ${WORK}/shots/${picture}.png)
    message(FATAL_ERROR "no picture ${picture}.png")
  endif()
endforeach()

# ICM matching: ICM Setting opens from the same button and stores the intent
# clicked; the method no radio could change stays.
run(root icm --script ${WORK}/icm.txt --shots ${WORK}/shots)
expect("${icm}" "result ok\n")
expect("${icm}" "nColorMatch 7\n")
expect("${icm}" "ColorICM.nIntent 3\n")

# The second form of Color Adjustment: brightness, contrast and density, each
# within its own limits; the next job asks for the density.
set(DRIVER ${WORK}/colour3/driver)
run(root3 adjusted2 --script ${WORK}/adjust2.txt --shots ${WORK}/shots)
expect("${adjusted2}" "result ok\n")
expect("${adjusted2}" "nMonoBrightness -5\n")
expect("${adjusted2}" "nMonoContrast 15\n")
expect("${adjusted2}" "nMonoDensity -2\n")
foreach(picture icm-setting color-adjustment-2)
  if(NOT EXISTS ${WORK}/shots/${picture}.png)
    message(FATAL_ERROR "no picture ${picture}.png")
  endif()
endforeach()
