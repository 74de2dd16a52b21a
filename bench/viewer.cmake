# The viewer's TCP page: one refresh pass of 10,000 loopback connection rows
# into a real list view, through the program's own page code.
add_executable(viewer_refresh_bench
  ${CMAKE_CURRENT_LIST_DIR}/viewer_refresh_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/netns.cpp)
target_include_directories(viewer_refresh_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(viewer_refresh_bench PRIVATE tallyport_pages tallycore ceplat benchmark::benchmark)
