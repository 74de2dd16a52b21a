# The Pocket PC shell: SHInitDialog, the navigation bar and the menu bar.
target_sources(ceplat_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/init_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar_resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_state.cpp)
