# The Today screen, a program of the device: \Windows\today.exe.
ce_add_program(cetoday OUTPUT_NAME today.exe
  ${CMAKE_CURRENT_LIST_DIR}/call_bound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heap_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_mark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registrations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/supervisor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/today_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/today_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/today_selection.cpp)
ce_add_resources(cetoday ${CMAKE_CURRENT_LIST_DIR}/today.rc)
# The item host swaps an item library whose file an upgrade replaced, and
# watches the calls into item libraries.
target_link_libraries(cetoday PRIVATE ceplat_internal)
