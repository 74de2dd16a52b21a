# The viewer's start, from exec to its first full list of 10,000 rows,
# against one `ss -tan` run on the same table.
add_executable(viewer_start_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_start_bench.cpp)
target_link_libraries(viewer_start_bench PRIVATE bench_support ceplat benchmark::benchmark)
add_dependencies(viewer_start_bench tallyport_viewer)
