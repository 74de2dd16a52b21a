# IP Helper: the two-call TCP table fetch against a bare sock_diag dump.
# It shares the test helper that enters a private network namespace.
add_executable(tcp_fetch_bench
  ${CMAKE_CURRENT_LIST_DIR}/tcp_fetch_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/netns.cpp)
target_include_directories(tcp_fetch_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tcp_fetch_bench PRIVATE ceplat benchmark::benchmark)
