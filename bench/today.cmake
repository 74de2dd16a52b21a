# The Today item: one tick of its TCP page with 10,000 loopback connections
# and one paint of its strip, through the item's own code under a stand-in
# Today window.
add_executable(today_item_bench ${CMAKE_CURRENT_LIST_DIR}/today_item_bench.cpp)
ce_add_resources(today_item_bench ${PROJECT_SOURCE_DIR}/todayitem/todayitem.rc)
target_link_libraries(today_item_bench PRIVATE bench_support tallyport_item_parts tallycore ceplat
  benchmark::benchmark)

# today.exe with the Tallyport item beside it, on a device of its own.
add_library(today_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/today_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/process_usage.cpp)
target_link_libraries(today_bench_support PUBLIC bench_support ceplat benchmark::benchmark)

# The Today screen's idle cost, with no item and with the Tallyport item.
add_executable(today_idle_bench ${CMAKE_CURRENT_LIST_DIR}/today_idle_bench.cpp)
target_link_libraries(today_idle_bench PRIVATE today_bench_support benchmark::benchmark)
add_dependencies(today_idle_bench cetoday tallyport_todayitem)

# The Today screen's resident memory over 10,000 reload broadcasts, with no
# item and with the Tallyport item.
add_executable(today_reload_bench ${CMAKE_CURRENT_LIST_DIR}/today_reload_bench.cpp)
target_link_libraries(today_reload_bench PRIVATE today_bench_support benchmark::benchmark)
add_dependencies(today_reload_bench cetoday tallyport_todayitem)

# The Today screen's resident memory with the Tallyport item on its TCP page:
# with the table empty, at 100,000 entries, and after they are gone.
add_executable(today_shrink_bench ${CMAKE_CURRENT_LIST_DIR}/today_shrink_bench.cpp)
target_link_libraries(today_shrink_bench PRIVATE today_bench_support benchmark::benchmark)
add_dependencies(today_shrink_bench cetoday tallyport_todayitem)
