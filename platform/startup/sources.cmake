# The library's start-up: the floors install the window manager's hooks and
# the platform's window classes are registered.
target_sources(ceplat_startup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/start_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
