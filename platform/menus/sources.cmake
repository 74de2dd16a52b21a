# Menus: the menu table, menu templates, the pop-up window and its tracking.
target_sources(ceplat_menus PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/menu_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_tracking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popup_window.cpp)
