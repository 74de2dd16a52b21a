target_sources(ceplat_display PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_variables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shown_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shown_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_owners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_signals.cpp)
target_link_libraries(ceplat_display PRIVATE ${CMAKE_DL_LIBS})

# The SDL display, in a library of its own that the platform loads when a
# program first asks for it (sdl_library.cpp), so that programs without it
# load neither SDL nor what SDL needs. Xlib itself only to answer a lost
# connection and to read the raw X events SDL passes on; SDL speaks to the
# server.
find_package(SDL2 REQUIRED)
find_package(X11 REQUIRED)
add_library(ceplat_sdl SHARED
  ${CMAKE_CURRENT_LIST_DIR}/compose_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lost_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scaled_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_x11_events.cpp)
target_include_directories(ceplat_sdl PRIVATE ${CE_FLOORS_DIR}/display)
target_link_libraries(ceplat_sdl PRIVATE ceplat SDL2::SDL2 X11::X11)
