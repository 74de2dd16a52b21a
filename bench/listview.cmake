# The list view with 50,000 rows: a refresh of every cell, a repaint, a scroll.
add_executable(listview_bench ${CMAKE_CURRENT_LIST_DIR}/listview_bench.cpp)
target_link_libraries(listview_bench PRIVATE ceplat_internal benchmark::benchmark)
