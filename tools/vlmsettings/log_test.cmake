# Favourites saved and deleted, each by a process of its own, and nothing
# else: the system root's log stays within its limit and the commit that
# passes it (whichever store writes past the limit folds it), and a save
# appends about as many pages as the second one did, however many
# favourites are stored already (it writes what it changes, not the list).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(wal ${WORK}/registry.db-wal)
# The pages the log collects before a commit folds it into the database.
set(limit 256)

# The frames the log holds: its 32-byte header gives the page size, and
# each frame is a page behind a 24-byte header of its own.
function(log_frames out)
  set(frames 0)
  if(EXISTS ${wal})
    file(SIZE ${wal} size)
    if(size GREATER 32)
      file(READ ${wal} page HEX OFFSET 8 LIMIT 4)
      math(EXPR page "0x${page}")
      math(EXPR frames "(${size} - 32) / (${page} + 24)")
    endif()
  endif()
  set(${out} ${frames} PARENT_SCOPE)
endfunction()

set(largest 0)
set(faults "")
# Runs one favourites command and checks the log after it; `grew` gets the
# frames it appended, or -1 when it folded the log.
function(favourites grew)
  log_frames(before)
  execute_process(COMMAND ${TOOL} --sysroot ${WORK} --driver ${DRIVER} favourites P ${ARGN} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlmsettings favourites P ${ARGN}: exit ${rc}\n${out}${err}")
  endif()
  log_frames(after)
  set(growth -1)
  if(after GREATER_EQUAL before)
    math(EXPR growth "${after} - ${before}")
  endif()
  if(growth GREATER largest)
    set(largest ${growth} PARENT_SCOPE)
    set(largest ${growth})
  endif()
  math(EXPR bound "${limit} + ${largest}")
  if(after GREATER bound AND NOT faults)
    list(JOIN ARGN " " command)
    set(faults "after ${command} the log holds ${after} frames: more than the ${limit} of its limit and the \
${largest} of the largest run's commit\n" PARENT_SCOPE)
  endif()
  set(${grew} ${growth} PARENT_SCOPE)
endfunction()

# Twelve saves (the first one adds the printer), then deletes and saves in
# turn.
set(grown "")
foreach(i RANGE 1 12)
  favourites(g save "F${i}")
  list(APPEND grown ${g})
endforeach()
foreach(i RANGE 1 2)
  favourites(g delete "F${i}")
  favourites(g save "G${i}")
endforeach()

# The pages of one save: the second's against the twelfth's (a save that
# folded the log is told by its neighbour instead).
function(save_growth out)
  foreach(index ${ARGN})
    list(GET grown ${index} g)
    if(g GREATER_EQUAL 0)
      set(${out} ${g} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} 0 PARENT_SCOPE)
endfunction()
save_growth(second 1 2)
save_growth(twelfth 11 10)
math(EXPR allowed "2 * ${second}")
if(second LESS_EQUAL 0 OR twelfth GREATER allowed)
  list(JOIN grown " " each)
  string(APPEND faults "the 2nd save appended ${second} frames to the log, the 12th ${twelfth}: a save writes \
more the more favourites are stored (frames per save: ${each})\n")
endif()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
