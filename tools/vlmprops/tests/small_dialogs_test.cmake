# The automatic tray's paper and the overlay shared folder on the build's own
# driver folder. Basics: the automatic tray's media type set in its popup and
# stored on OK; the next job from the automatic tray prints on it. Settings
# (printer sheet, "Folder Setting..."): a drive path for the shared folder is
# refused and Cancel stores no folder; a folder picked in the folder browser
# from the shares under the system root is stored for the printer.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/auto.txt "tab Basics\nclick ctl::kPaperAutoTrayButton\nselect ctl::kMediaType Thick 1\n"
                            "picture paper-auto-tray\nok\nok\n")
file(WRITE ${WORK}/page.job "document Auto\npage 1\nbrush solid #000000\nrect 100 100 300 300\n")
file(WRITE ${WORK}/refused.txt "tab Settings\nclick ctl::kOverlayFolderButton\ntype ctl::kSharedFolderEdit C:\\forms\n"
                               "ok\ncancel\nok\n")
file(WRITE ${WORK}/shared.txt "tab Settings\nclick ctl::kOverlayFolderButton\nfolder \\\\FileServer\\Forms\n"
                              "click ctl::kSharedFolderBrowse\n"
                              "picture overlay-shared-folder\nok\nok\n")

run(auto auto --script ${WORK}/auto.txt --shots ${WORK}/auto-shots)
expect("${auto}" "result ok\n")
expect("${auto}" "PTInfoAuto.nPaperType2 258\n")
expect_pictures(${WORK}/auto-shots paper-auto-tray)
print_job(auto ${WORK}/page.job job)
expect("${job}" "@PJL SET MEDIATYPE=THICK1")
expect("${job}" "MediaType=\"Thick1\"")

run(shared refused --sheet printer --script ${WORK}/refused.txt)
expect("${refused}" "message warning ok: Enter the shared folder as a network path that begins with two backslashes.\n")
expect_not("${refused}" "printer OverlaySharedFolder")
file(MAKE_DIRECTORY ${WORK}/shared/network/FileServer/Forms)
run(shared chosen --sheet printer --script ${WORK}/shared.txt --shots ${WORK}/shared-shots)
expect("${chosen}" "result ok\n")
expect("${chosen}" "printer Overlay_Shared 1\n")
expect("${chosen}" "printer OverlaySharedFolder \\\\FileServer\\Forms\n")
expect_pictures(${WORK}/shared-shots overlay-shared-folder)
# Read back: the next printer sheet shows the stored folder.
run(shared again --sheet printer)
expect("${again}" "printer OverlaySharedFolder \\\\FileServer\\Forms\n")
