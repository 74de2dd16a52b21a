# The viewer's TCP page: one refresh pass of 10,000 loopback connection rows
# into a real list view, through the program's own page code.
add_executable(viewer_refresh_bench
  ${CMAKE_CURRENT_LIST_DIR}/viewer_refresh_bench.cpp)
target_link_libraries(viewer_refresh_bench PRIVATE bench_support tallyport_pages tallycore ceplat benchmark::benchmark)
