# Winsock 1.1: start-up, address text, byte order and cached reverse lookups.
# resolver.cpp and hosts_file.cpp alone meet the C library's network headers.
target_sources(ceplat_network PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hosts_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resolver_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resolver_shared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/winsock_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/winsock_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/winsock_startup.cpp)
