add_executable(ceinspect ${CMAKE_CURRENT_LIST_DIR}/ceinspect.cpp)
target_link_libraries(ceinspect PRIVATE ceplat_internal)
