# The favourites strip and its dialogs on the Basics page of the printing
# preferences, on the build's own driver folder, as a user meets them:
# three settings changed and saved as "Draft copies" with a comment, an icon
# and its paper; the next sheet shows it; "Default" and then the entry bring
# the settings back, and the next job prints them; any change makes the
# settings "Untitled"; Edit renames and deletes; a favourite whose settings
# break a rule is applied with the engine's answer; a favourite of Collate
# comes back as saved, by its name.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(draft "Draft copies")
file(WRITE ${WORK}/save.txt "tab Basics\nclick ctl::kLandscape\nclick ctl::kJobOffset\nclick ctl::kPaperOption1\n"
                            "click ctl::kFavoritesSave\ntype ctl::kFavName ${draft}\n"
                            "type ctl::kFavComment Landscape, offset and paper option 1\nclick ctl::kFavRestorePaper\n"
                            "select ctl::kFavIcon 005\n"
                            "picture save-dialog\nok\npicture strip-saved\nok\n")
file(WRITE ${WORK}/default.txt "tab Basics\npicture strip-reopened\nselect ctl::kFavoritesCombo Factory Defaults\n"
                               "picture strip-default\nok\n")
file(WRITE ${WORK}/portrait.txt "tab Basics\nclick ctl::kPortrait\nok\n")
file(WRITE ${WORK}/draft.txt "tab Basics\nselect ctl::kFavoritesCombo ${draft}\npicture strip-applied\nok\n")
file(WRITE ${WORK}/untitled.txt "tab Basics\nclick ctl::kCollate\npicture strip-untitled\nok\n")
file(WRITE ${WORK}/rename.txt "tab Basics\nselect ctl::kFavoritesCombo ${draft}\nclick ctl::kFavoritesEdit\n"
                              "select ctl::kFavEditList ${draft}\n"
                              "type ctl::kFavName Draft landscape\npicture edit-dialog\n"
                              "click ctl::kFavEditSummaryToggle\npicture edit-summary\n"
                              "click ctl::kFavEditSummaryToggle\npicture edit-collapsed\nok\nok\n")
file(WRITE ${WORK}/delete.txt "tab Basics\nclick ctl::kFavoritesEdit\nselect ctl::kFavEditList Draft landscape\n"
                              "answer yes\nclick ctl::kFavEditDelete\n"
                              "picture edit-deleted\nok\npicture strip-deleted\nok\n")
file(WRITE ${WORK}/faceup.txt "tab Basics\nselect ctl::kFavoritesCombo Face up\npicture strip-face-up\nok\n")
file(WRITE ${WORK}/one.job "document Favourite\npage 1\n")

function(job_orientation expected)
  print_job(root ${WORK}/one.job dump)
  expect("${dump}" "@PJL SET ORIENTATION=${expected}\n")
endfunction()

run(root saved --script ${WORK}/save.txt --shots ${WORK}/shots)
expect("${saved}" "result ok\n")
expect("${saved}" "orientation 2\n")
expect("${saved}" "szEasySetEntryName \"${draft}\"\n")
# The Default entry restores no paper: the orientation stays.
run(root reopened --script ${WORK}/default.txt --shots ${WORK}/shots)
expect("${reopened}" "orientation 2\n")
expect("${reopened}" "bJobOffset 0\n")
expect("${reopened}" "bPaperOption1 0\n")
expect("${reopened}" "byEasySetKind 0\n")
run(root portrait --script ${WORK}/portrait.txt)
expect("${portrait}" "orientation 1\n")
job_orientation(PORTRAIT)
run(root applied --script ${WORK}/draft.txt --shots ${WORK}/shots)
expect("${applied}" "orientation 2\n")
expect("${applied}" "bJobOffset 1\n")
expect("${applied}" "bPaperOption1 1\n")
expect("${applied}" "szEasySetEntryName \"${draft}\"\n")
job_orientation(LANDSCAPE)
run(root untitled --script ${WORK}/untitled.txt --shots ${WORK}/shots)
expect("${untitled}" "byEasySetKind 3\n")
expect("${untitled}" "szEasySetEntryName \"\"\n")

run(root renamed --script ${WORK}/rename.txt --shots ${WORK}/shots)
expect("${renamed}" "szEasySetEntryName \"Draft landscape\"\n")
run(root deleted --script ${WORK}/delete.txt --shots ${WORK}/shots)
expect("${deleted}" "message question yes: Delete \"Draft landscape\"?")
expect("${deleted}" "The favourite cannot be restored once it is deleted.")
expect("${deleted}" "byEasySetKind 3\n")

# Face-up sets belong in the centre tray: an entry that says otherwise is
# applied with the tray the rules force.
settings(root ignored export "QX380-2 Series" ${WORK}/faceup.vsf)
# Edited byte for byte: the file's mark and line ends stay as written.
execute_process(COMMAND sed -i -e "s/^nOutputMode=0/nOutputMode=3/" -e "s/^nOutBin=[0-9]*/nOutBin=271/"
                        ${WORK}/faceup.vsf RESULT_VARIABLE rc)
settings(root ignored import "QX380-2 Series" ${WORK}/faceup.vsf)
settings(root ignored favourites "QX380-2 Series" save "Face up")
run(root faceup --script ${WORK}/faceup.txt --shots ${WORK}/shots)
expect("${faceup}" "nOutBin 258\n")
expect("${faceup}" "szEasySetEntryName \"Face up\"\n")

# Collate saved in a favourite, with one copy and with two: the Basics page
# shows at once what the favourite keeps (one copy is never collated under
# the sample model's rules, so the rule's answer is what is saved), and the
# next sheet, the entry picked again and the entry applied by vlmsettings
# each show the favourite's name with that setting.
file(WRITE ${WORK}/strip.txt "tab Basics\npicture strip\nok\n")
function(collate_check controls out_var)
  matches(checked "\n1014\tButton\t[^\n]*\tshown\t[^\n]*\n1014\t\\+check\tchecked\n" "${controls}")
  set(${out_var} ${checked} PARENT_SCOPE)
endfunction()
foreach(case "1|FALSE|0" "2|TRUE|1")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 copies)
  list(GET case 1 shown)
  list(GET case 2 stored)
  set(root collate-${copies})
  set(shots ${WORK}/shots-${root})
  file(WRITE ${WORK}/${root}.txt "tab Basics\ntype ctl::kCopies ${copies}\nclick ctl::kCollate\n"
                                 "click ctl::kFavoritesSave\ntype ctl::kFavName Collated\nok\npicture saved\nok\n")
  run(${root} ignored --script ${WORK}/${root}.txt --shots ${shots})
  settings(${root} ignored favourites "QX380-2 Series" export Collated ${WORK}/${root}.vsf)
  file(STRINGS ${WORK}/${root}.vsf kept REGEX "^bCollate=")
  if(NOT kept STREQUAL "bCollate=${stored}")
    fail("${copies} copies: the favourite keeps ${kept}")
  endif()
  file(WRITE ${WORK}/${root}-open.txt "tab Basics\npicture reopened\nselect ctl::kFavoritesCombo Collated\n"
                                      "picture picked\nok\n")
  run(${root} ignored --script ${WORK}/${root}-open.txt --shots ${shots})
  settings(${root} applied favourites "QX380-2 Series" apply Collated)
  run(${root} ignored --script ${WORK}/strip.txt --shots ${shots})
  foreach(picture saved reopened picked strip)
    file(READ ${shots}/${picture}.controls controls)
    shown_control(named "${controls}" 1132 ComboBox Collated)
    collate_check("${controls}" collated)
    if(NOT named OR NOT collated STREQUAL shown)
      fail("${copies} copies, ${picture}: the strip names the favourite: ${named}, "
           "Collate is checked: ${collated} (the favourite: ${shown}):\n${controls}")
    endif()
  endforeach()
endforeach()
