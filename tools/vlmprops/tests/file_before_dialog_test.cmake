# `file PATH` given before the button that opens a file dialog answers that
# dialog, as given inside it does: the favourites' Export writes the file and
# Import stores the favourite, and the script goes on where the dialog was
# opened (the Edit dialog's OK, then the sheet's).
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

settings(root ignored favourites "QX380-2 Series" save "Mine")
foreach(order before inside)
  # The file line before the button, or after it (inside the dialog).
  function(around button path out_var)
    if(order STREQUAL "before")
      set(${out_var} "file ${path}\nclick ${button}\n" PARENT_SCOPE)
    else()
      set(${out_var} "click ${button}\nfile ${path}\n" PARENT_SCOPE)
    endif()
  endfunction()
  around(ctl::kFavEditExport ${WORK}/${order}.vsf export)
  file(WRITE ${WORK}/export.txt
       "tab Basics\nclick ctl::kFavoritesEdit\nselect ctl::kFavEditList Mine\n${export}ok\nok\n")
  run(root exported --script ${WORK}/export.txt)
  expect("${exported}" "result ok\n")
  if(NOT EXISTS ${WORK}/${order}.vsf)
    fail("file ${order} the dialog: Export wrote no file")
  endif()
  # The exported favourite under a name of its own (edited byte for byte),
  # imported back.
  execute_process(COMMAND sed -i -e "s/^name=\"Mine\"/name=\"Imported ${order}\"/" ${WORK}/${order}.vsf
                  RESULT_VARIABLE rc)
  around(ctl::kFavEditImport ${WORK}/${order}.vsf import)
  file(WRITE ${WORK}/import.txt "tab Basics\nclick ctl::kFavoritesEdit\n${import}ok\nok\n")
  run(root imported --script ${WORK}/import.txt)
  expect("${imported}" "result ok\n")
  settings(root listed favourites "QX380-2 Series" list)
  expect("${listed}" "\tImported ${order}\t")
endforeach()
