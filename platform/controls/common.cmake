# The common controls: the list view in report view and the tab control.
target_sources(ceplat_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/common_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_cell_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_scroll_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview_scrollbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tabcontrol.cpp)
