target_sources(ceplat_session PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/connection_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foreign_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inspector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peer_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peer_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/published_listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_collection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_printing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_wire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_workers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_slot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unix_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wire.cpp)
find_package(Threads REQUIRED)
target_link_libraries(ceplat_session PRIVATE Threads::Threads)
