# IP Helper and Winsock on Linux, each listing its own files.
include(${CMAKE_CURRENT_LIST_DIR}/iphelper.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/winsock.cmake)
