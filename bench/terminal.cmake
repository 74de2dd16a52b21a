# One frame of the terminal display at 80x24 and 200x60: bytes and CPU time.
add_executable(terminal_frame_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_frame_bench.cpp)
target_include_directories(terminal_frame_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(terminal_frame_bench PRIVATE ceplat_internal benchmark::benchmark)
# The terminal display's idle wake-ups and processor time next to headless:
# the Today screen with the Tallyport item, left alone in a pseudo-terminal.
add_executable(terminal_idle_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_idle_bench.cpp)
target_link_libraries(terminal_idle_bench PRIVATE today_bench_support benchmark::benchmark)
add_dependencies(terminal_idle_bench cetoday tallyport_todayitem)
