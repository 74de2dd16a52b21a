# Cached reverse lookups against the system resolver.
add_executable(resolver_bench ${CMAKE_CURRENT_LIST_DIR}/resolver_bench.cpp)
target_link_libraries(resolver_bench PRIVATE ceplat_internal benchmark::benchmark)
