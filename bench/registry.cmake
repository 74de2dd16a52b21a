# The registry: enumerating a key of 40,000 values, and four processes
# writing at once.
add_executable(registry_bench ${CMAKE_CURRENT_LIST_DIR}/registry_bench.cpp)
target_link_libraries(registry_bench PRIVATE ceplat_internal benchmark::benchmark)
