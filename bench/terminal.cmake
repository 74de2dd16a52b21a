# One frame of the terminal display at 80x24 and 200x60: bytes and CPU time.
add_executable(terminal_frame_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_frame_bench.cpp)
target_include_directories(terminal_frame_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(terminal_frame_bench PRIVATE ceplat_internal benchmark::benchmark)
