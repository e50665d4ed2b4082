# Shared by the tests that run vlmprops against a copy of the driver folder:
# WORK/driver, a copy of the build's, becomes DRIVER for the shared pieces.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/driver)
file(GLOB entries LIST_DIRECTORIES false ${DRIVER}/*)
file(COPY ${entries} DESTINATION ${WORK}/driver)
set(DRIVER ${WORK}/driver)
include(${CMAKE_CURRENT_LIST_DIR}/page_paths.cmake)
