# cereg: registry values of the device from a shell.
add_executable(cereg ${CMAKE_CURRENT_LIST_DIR}/cereg.cpp)
target_link_libraries(cereg PRIVATE ceplat_internal)
