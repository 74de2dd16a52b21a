# IP Helper tables, statistics and SetTcpEntry. libmnl opens the netlink
# sockets, builds the requests and reads attributes; the walk over an answer,
# run once per socket of a table, is written out in netlink_socket.cpp.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MNL REQUIRED IMPORTED_TARGET libmnl)
target_link_libraries(ceplat_network PRIVATE PkgConfig::MNL)
target_sources(ceplat_network PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/error_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inet_socket_dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ip_config_counts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/netlink_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proc_net_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_tcp_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snmp_counters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_counts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udp_table.cpp)
