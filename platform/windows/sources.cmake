target_sources(ceplat PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/call_in.cpp
  ${CMAKE_CURRENT_LIST_DIR}/class_registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/def_window_proc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/double_tap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_close.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rect_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_manager.cpp)
