# IP Helper: the two-call TCP table fetch against a bare sock_diag dump.
add_executable(tcp_fetch_bench
  ${CMAKE_CURRENT_LIST_DIR}/tcp_fetch_bench.cpp)
target_link_libraries(tcp_fetch_bench PRIVATE bench_support ceplat benchmark::benchmark)
