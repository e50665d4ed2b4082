# The user's ten per-page lists as the driver gives them their defaults, on
# the sample model, whose default paper under the system's US locale is
# Letter: OK on the printing preferences, nothing changed, stores every list with a
# name and the tab paper of the Letter tab stock; the installer's export and
# a favourite saved and exported carry the same, never the A4 values.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(printer "QX380-2 Series")
# The tab paper of the model's Letter row (paper 1, 228.6 x 279.4 mm, tab
# offset 12.7 mm, 5 tabs, spaces 1.5 mm, gap 0.5 mm) as the 36 stored bytes.
set(letter_tabs "01000000EE080000EA0A00007F000000050000000F0000000F0000000500000000000000")

# The Basics page shown, then OK: the page that saves the sheet's lists.
file(WRITE ${WORK}/ok.txt "tab Basics\nok\n")
run(root out --script ${WORK}/ok.txt)
expect("${out}" "result ok\n")
# Each list key's name (its byte count, the terminator included) and tab paper.
string(CONCAT query "SELECT k.name, length(n.data), hex(t.data) FROM reg_keys k"
       " JOIN reg_values n ON n.key = k.id AND n.folded = 'INTERSHEETLISTNAME'"
       " JOIN reg_values t ON t.key = k.id AND t.folded = 'TABSETTINGDATA'"
       " WHERE k.name LIKE 'InterSheetList%' ORDER BY k.name;")
execute_process(COMMAND ${SQLITE3} -separator " " ${WORK}/root/registry.db "${query}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE stored ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cannot read the stored lists: ${rc} ${err}")
endif()
string(REGEX MATCHALL "InterSheetList[0-9]+ [0-9]+ [0-9A-F]+" rows "${stored}")
list(LENGTH rows count)
if(NOT count EQUAL 10)
  fail("${count} lists stored after OK, not 10:\n${stored}")
endif()
foreach(row ${rows})
  if(NOT row MATCHES "^InterSheetList[0-9]+ ([0-9]+) ${letter_tabs}$" OR CMAKE_MATCH_1 LESS 4)
    fail("a list stored without its name or the Letter tab paper: ${row}\n${stored}")
  endif()
endforeach()

# The installer's export of the same user, and a favourite saved and
# exported: ten named lists, each with the Letter tab paper.
function(expect_letter_lists file what)
  file(STRINGS ${file} names REGEX "^InterSheetListName=")
  file(STRINGS ${file} widths REGEX "^TabPaper\\.sizPaper\\.cx=")
  list(FILTER widths EXCLUDE REGEX "=2286\r?$")
  list(LENGTH names named)
  list(FILTER names INCLUDE REGEX "=\"\"\r?$")
  if(NOT named EQUAL 10 OR names OR widths)
    fail("${what}: lists without a name (${names}) or with other tab paper (${widths})")
  endif()
endfunction()
settings(root ignored export "${printer}" ${WORK}/export.vsf)
expect_letter_lists(${WORK}/export.vsf "the installer's export")
settings(root ignored favourites "${printer}" save "Lists")
settings(root ignored favourites "${printer}" export "Lists" ${WORK}/favourite.vsf)
expect_letter_lists(${WORK}/favourite.vsf "the favourite")
# A printer whose user never opened a sheet exports the defaults too.
settings(fresh ignored export "${printer}" ${WORK}/fresh.vsf)
expect_letter_lists(${WORK}/fresh.vsf "a fresh printer's export")
