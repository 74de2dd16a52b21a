# The desktop session under crowds of peers: what a program keeps in memory
# while peers declare huge frames and after they leave, and how often a
# list of the session's programs is whole while silent peers crowd one.
add_executable(session_flood_bench ${CMAKE_CURRENT_LIST_DIR}/session_flood_bench.cpp)
target_link_libraries(session_flood_bench PRIVATE bench_support ceplat benchmark::benchmark)
add_dependencies(session_flood_bench cetoday)
