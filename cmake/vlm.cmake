# Build helpers shared by every folder.

# The file and product version of the driver libraries.
set(VLM_DRIVER_FILE_VERSION "1.0.0.0" CACHE STRING "file and product version of the driver libraries")

# A driver library: a shared object under its fixed file name in the driver
# folder. It links only against the platform layer; other driver libraries are
# reached through LoadLibraryW/GetProcAddress. Each carries a version resource
# (<vlmplat/base.h>) with VLM_DRIVER_FILE_VERSION, which GetFileVersionInfoW
# reads from its file.
function(vlm_driver_library target file_name)
  string(REPLACE "." ";" version_parts "${VLM_DRIVER_FILE_VERSION}")
  list(LENGTH version_parts version_count)
  if(NOT version_count EQUAL 4)
    message(FATAL_ERROR "VLM_DRIVER_FILE_VERSION must be major.minor.build.revision")
  endif()
  string(REPLACE ";" ", " VLM_VERSION_ARGS "${version_parts}")
  set(version_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
  file(CONFIGURE OUTPUT ${version_source}
       CONTENT "#include <vlmplat/base.h>\nVLM_VERSION_RESOURCE(@VLM_VERSION_ARGS@, VFT_DLL);\n" @ONLY)
  add_library(${target} SHARED ${ARGN} ${version_source})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${file_name}
    LIBRARY_OUTPUT_DIRECTORY ${VLM_DRIVER_DIR})
  target_link_libraries(${target} PRIVATE vlmplat)
  # -Bsymbolic: a library's own calls never bind to a same-named symbol of another library.
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic ${VLM_NO_UNDEFINED})
endfunction()

# vlm_resources(TARGET lib SOURCES src...)
# Compiles the resource sources (tools/vrc) of the library target `lib` into its compiled
# resource directory and links it in.
function(vlm_resources)
  cmake_parse_arguments(R "" "TARGET" "SOURCES" ${ARGN})
  set(bin ${CMAKE_CURRENT_BINARY_DIR}/${R_TARGET}_resources.bin)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${R_TARGET}_resources.cpp)
  set(files)
  foreach(src ${R_SOURCES})
    if(IS_ABSOLUTE ${src})
      list(APPEND files ${src})  # a source the build generates
    else()
      list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${bin} ${cpp}
    COMMAND vrc_cli -o ${bin} --cpp ${cpp} ${files}
    DEPENDS vrc_cli ${files}
    COMMENT "Compiling the resources of ${R_TARGET}"
    VERBATIM)
  target_sources(${R_TARGET} PRIVATE ${cpp})
  set_source_files_properties(${cpp} PROPERTIES OBJECT_DEPENDS ${bin})
endfunction()

# A GoogleTest executable registered with CTest. Tests run with a fresh system
# root each (the fixtures make one) and know the driver folder of the build.
# Each test suite is one CTest test and one process (cmake/vlm_gtest_list.cmake);
# PER_TEST gives each test its own, for programs whose tests are long each.
# COST: about how many seconds each of its tests takes; CTest starts the
# costliest first, so that a fresh build's run (which has no timings yet) does
# not end on one long test.
function(vlm_test target)
  cmake_parse_arguments(T "PER_TEST" "COST" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${target} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/sanitizer_options.cpp)
  target_link_libraries(${target} PRIVATE ${T_LIBS} vlmtestsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    VLM_TEST_DRIVER_DIR="${VLM_DRIVER_DIR}"
    VLM_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VLM_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_DEPENDS)
    add_dependencies(${target} ${T_DEPENDS})
  endif()
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  # The tests are listed when the program is built, in parallel with the rest
  # of the build, not one program after another as CTest starts.
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${listed}
            -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D COST=${T_COST} -D PER_TEST=${T_PER_TEST}
            "-D ENV=ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1"
            -P ${PROJECT_SOURCE_DIR}/cmake/vlm_gtest_list.cmake
    BYPRODUCTS ${listed}
    VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS [==[${listed}]==])\n  include([==[${listed}]==])\n"
    "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# The targets that fill the driver folder (driver libraries, description data,
# keys, stand-ins): what a test that runs a host program through the driver
# depends on.
set(VLM_DRIVER_FOLDER_TARGETS vlmdrvxx vlmdrvxc vlmdrvxu vlmdrvxf vlmdrvxs vlmdrvxr vlmdrvxj vlmdrvxd vlmdrvxo vlmdrvxn
    vlmdrvapiif qx380_model_vpd qx380_pjl_vpd vlm_keyfile vlm_advapi32)

# A libFuzzer target under fuzz/ with its seed corpus folder; in a test build
# the test fuzz_seeds_NAME runs it once over each seed.
function(vlm_fuzz_target target)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  if(VLM_SHARED_SANITIZER_RUNTIME)
    # The shared sanitizer runtime must be the first library the program
    # loads; clang would name the C++ library that libFuzzer needs before it.
    target_link_options(${target} PRIVATE -nostdlib++)
    target_link_libraries(${target} PRIVATE stdc++)
  endif()
  if(VLM_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
    string(REGEX REPLACE "^fuzz_" "" name ${target})
    add_test(NAME fuzz_seeds_${name} COMMAND ${target} -runs=0 ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
  endif()
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt,
# in name order, so that each part of the tree can be added without editing
# its parent.
function(vlm_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
