# The favourites strip and its dialogs on the Basics page of the printing
# preferences, on the build's own driver folder, as a user meets them:
# three settings changed and saved as "Draft copies" with a comment, an icon
# and its paper; the next sheet shows it; "Default" and then the entry bring
# the settings back, and the next job prints them; any change makes the
# settings "Untitled"; Edit renames and deletes; a favourite whose settings
# break a rule is applied with the engine's answer.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(draft "Draft copies")
file(WRITE ${WORK}/save.txt "tab Basics\nclick 1023\nclick 1018\nclick 1193\nclick 1133\ntype 1901 ${draft}\n"
                            "type 1906 Landscape, offset and paper option 1\nclick 1920\nselect 1903 005\n"
                            "picture save-dialog\nok\npicture strip-saved\nok\n")
file(WRITE ${WORK}/default.txt "tab Basics\npicture strip-reopened\nselect 1132 Factory Defaults\npicture strip-default\nok\n")
file(WRITE ${WORK}/portrait.txt "tab Basics\nclick 1020\nok\n")
file(WRITE ${WORK}/draft.txt "tab Basics\nselect 1132 ${draft}\npicture strip-applied\nok\n")
file(WRITE ${WORK}/untitled.txt "tab Basics\nclick 1014\npicture strip-untitled\nok\n")
file(WRITE ${WORK}/rename.txt "tab Basics\nselect 1132 ${draft}\nclick 1134\nselect 1907 ${draft}\n"
                              "type 1901 Draft landscape\npicture edit-dialog\nclick 1914\npicture edit-summary\n"
                              "click 1914\npicture edit-collapsed\nok\nok\n")
file(WRITE ${WORK}/delete.txt "tab Basics\nclick 1134\nselect 1907 Draft landscape\nanswer yes\nclick 1910\n"
                              "picture edit-deleted\nok\npicture strip-deleted\nok\n")
file(WRITE ${WORK}/faceup.txt "tab Basics\nselect 1132 Face up\npicture strip-face-up\nok\n")
file(WRITE ${WORK}/one.job "document Favourite\npage 1\n")

include(${CMAKE_CURRENT_LIST_DIR}/page_paths.cmake)

function(settings)
  execute_process(COMMAND ${SETTINGS} --sysroot ${WORK}/root --driver ${DRIVER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmsettings ${ARGN}: exit ${rc}: ${err}\n${out}")
  endif()
endfunction()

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
settings(export "QX380-2 Series" ${WORK}/faceup.vsf)
# Edited byte for byte: the file's mark and line ends stay as written.
execute_process(COMMAND sed -i -e "s/^nOutputMode=0/nOutputMode=1/" -e "s/^nOutBin=[0-9]*/nOutBin=271/"
                        ${WORK}/faceup.vsf RESULT_VARIABLE rc)
settings(import "QX380-2 Series" ${WORK}/faceup.vsf)
settings(favourites "QX380-2 Series" save "Face up")
run(root faceup --script ${WORK}/faceup.txt --shots ${WORK}/shots)
expect("${faceup}" "nOutBin 258\n")
expect("${faceup}" "szEasySetEntryName \"Face up\"\n")
