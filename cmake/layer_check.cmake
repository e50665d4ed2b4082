# The layer rule of a library whose folders are grouped into layers: a source
# file may include headers of its own layer and of the layers below it, never
# of a layer above. Run as a script:
#
#   cmake -DROOT=<library folder> -DLAYERS="bottom;...;top" [-DMAP=<file>] -P layer_check.cmake
#
# ROOT's first-level folders are the layers; an include names its layer by its
# first path component ("stores/papers/papers.h"). A layer may be several
# first-level folders of one rank, joined by "+" ("text+jobctl"): the folders
# of a library without layer folders. An include with ".." is taken from the
# including file's folder, as the compiler finds it, and checked as the path it
# reaches ("../../pages/basics/basics_page.h" is "pages/basics/..."). Includes
# of other roots (the common code, the platform) and of the file's own folder
# are not checked. Tests (any "tests" folder) and test support ("testing"
# folders) may include anything, but a library source must not include them. A
# folder at ROOT that is not a layer fails, so every new folder takes its
# place. With MAP (a Markdown file), every folder that holds a library source
# must have its row there ("| `stores/papers/` |"), so the map of the layers
# keeps up with the tree.
#
# Fails (exit code 1) with one line per upward include. On success it prints
# the count of includes checked and the include cycles left between the
# folders of one layer (allowed, but each one is a knot to untie).
cmake_minimum_required(VERSION 3.20)

if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -DLAYERS=bottom;...;top -P layer_check.cmake")
endif()
string(REPLACE " " ";" LAYERS "${LAYERS}")
list(JOIN LAYERS ", " layer_text)

# The rank of each layer folder, bottom 0.
set(layer_folders)
set(rank 0)
foreach(group ${LAYERS})
  string(REPLACE "+" ";" names "${group}")
  foreach(name ${names})
    list(APPEND layer_folders ${name})
    set(rank_${name} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# The rank of a first-level folder, -1 for one outside the layers.
function(rank_of name out)
  list(FIND layer_folders "${name}" known)
  if(known EQUAL -1)
    set(${out} -1 PARENT_SCOPE)
  else()
    set(${out} ${rank_${name}} PARENT_SCOPE)
  endif()
endfunction()

set(problems)

# The layer folders, and nothing else at the top.
file(GLOB top RELATIVE ${ROOT} ${ROOT}/*)
foreach(entry ${top})
  if(IS_DIRECTORY ${ROOT}/${entry})
    rank_of(${entry} known)
    if(known EQUAL -1)
      list(APPEND problems "${entry}/: a folder outside the layers (${layer_text})")
    endif()
  endif()
endforeach()

# The folder of a path below ROOT: layer/folder, or the layer itself for a
# file directly in it.
function(folder_of path out)
  string(REPLACE "/" ";" parts "${path}")
  list(LENGTH parts n)
  list(GET parts 0 layer)
  if(n GREATER 2)
    list(GET parts 1 sub)
    set(${out} "${layer}/${sub}" PARENT_SCOPE)
  else()
    set(${out} "${layer}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp ${ROOT}/*.inc ${ROOT}/*.def)
list(SORT sources)
set(checked 0)
set(folders)
foreach(source ${sources})
  if(source MATCHES "(^|/)(tests|testing)/")
    continue()  # tests and their support may reach any layer
  endif()
  string(REPLACE "/" ";" parts "${source}")
  list(GET parts 0 own_layer)
  rank_of(${own_layer} own_rank)
  if(own_rank EQUAL -1)
    continue()  # reported above as a folder outside the layers
  endif()
  folder_of(${source} own_folder)
  list(APPEND folders ${own_folder})
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" written "${line}")
    set(header "${written}")
    set(shown "\"${written}\"")
    if(written MATCHES "(^|/)\\.\\.(/|$)")
      get_filename_component(own_dir "${ROOT}/${source}" DIRECTORY)
      cmake_path(ABSOLUTE_PATH written BASE_DIRECTORY "${own_dir}" NORMALIZE OUTPUT_VARIABLE reached)
      file(RELATIVE_PATH header "${ROOT}" "${reached}")
      if(header MATCHES "^\\.\\./")
        continue()  # outside the library: another include root
      endif()
      set(shown "\"${written}\" (${header})")
    endif()
    string(REPLACE "/" ";" header_parts "${header}")
    list(LENGTH header_parts header_depth)
    if(header_depth LESS 2)
      continue()  # a header of the file's own folder
    endif()
    list(GET header_parts 0 header_layer)
    rank_of(${header_layer} header_rank)
    if(header_rank EQUAL -1)
      continue()  # another include root
    endif()
    math(EXPR checked "${checked} + 1")
    if(header MATCHES "(^|/)(tests|testing)/")
      list(APPEND problems "${source}: includes test support ${shown}")
    elseif(header_rank GREATER own_rank)
      list(APPEND problems "${source}: includes ${shown} of layer ${header_layer}, above its own layer ${own_layer}")
    endif()
    folder_of(${header} header_folder)
    if(NOT header_folder STREQUAL own_folder AND header_rank EQUAL own_rank)
      string(MAKE_C_IDENTIFIER "${own_folder}" key)
      list(APPEND edges_${key} ${header_folder})
    endif()
  endforeach()
endforeach()

if(MAP)
  file(READ ${MAP} map_text)
  set(mapped ${folders})
  list(REMOVE_DUPLICATES mapped)
  list(SORT mapped)
  foreach(folder ${mapped})
    string(FIND "${map_text}" "| `${folder}/` |" row)
    if(row EQUAL -1)
      list(APPEND problems "${folder}/: no row in ${MAP}")
    endif()
  endforeach()
endif()

if(problems)
  list(LENGTH problems count)
  foreach(problem ${problems})
    message("layer check: ${problem}")
  endforeach()
  message(FATAL_ERROR "layer check: ${count} fault(s) in the layers (${layer_text}, bottom to top)")
endif()

# The folders each folder reaches inside its layer.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
foreach(folder ${folders})
  string(MAKE_C_IDENTIFIER "${folder}" key)
  if(edges_${key})
    list(REMOVE_DUPLICATES edges_${key})
  endif()
  set(reach ${edges_${key}})
  set(work ${reach})
  while(work)
    list(POP_FRONT work next)
    string(MAKE_C_IDENTIFIER "${next}" next_key)
    foreach(target ${edges_${next_key}})
      list(FIND reach ${target} seen)
      if(seen EQUAL -1)
        list(APPEND reach ${target})
        list(APPEND work ${target})
      endif()
    endforeach()
  endwhile()
  set(reach_${key} ${reach})
endforeach()

# Cycles: the groups of folders that reach each other, each reported once.
set(reported)
set(cycles 0)
foreach(folder ${folders})
  list(FIND reported ${folder} done)
  if(NOT done EQUAL -1)
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${folder}" key)
  set(group ${folder})
  foreach(other ${reach_${key}})
    if(other STREQUAL folder)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${other}" other_key)
    list(FIND reach_${other_key} ${folder} back)
    if(NOT back EQUAL -1)
      list(APPEND group ${other})
    endif()
  endforeach()
  list(LENGTH group size)
  if(size GREATER 1)
    list(SORT group)
    list(APPEND reported ${group})
    math(EXPR cycles "${cycles} + 1")
    list(JOIN group " " text)
    message("layer check: folders that include each other: ${text}")
  endif()
endforeach()
message("layer check: ${checked} includes of the layers checked, none upward; ${cycles} cycle(s) inside layers")
