# The Today item: one tick of its TCP page with 10,000 loopback connections
# and one paint of its strip, through the item's own code under a stand-in
# Today window.
add_executable(today_item_bench ${CMAKE_CURRENT_LIST_DIR}/today_item_bench.cpp)
ce_add_resources(today_item_bench ${PROJECT_SOURCE_DIR}/todayitem/todayitem.rc)
target_link_libraries(today_item_bench PRIVATE bench_support tallyport_item_parts tallycore ceplat
  benchmark::benchmark)

# The Today screen's idle cost, with no item and with the Tallyport item.
add_executable(today_idle_bench ${CMAKE_CURRENT_LIST_DIR}/today_idle_bench.cpp)
target_link_libraries(today_idle_bench PRIVATE bench_support ceplat benchmark::benchmark)
add_dependencies(today_idle_bench cetoday tallyport_todayitem)
