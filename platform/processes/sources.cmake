# Processes and modules: CreateProcess and the process handles, LoadLibrary
# with the libraries' generated export tables, the WinMain start-up library,
# and the ce_add_program() / ce_add_module() build helpers.
target_sources(ceplat_processes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/child_lifetime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/broken_pipes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/standard_descriptors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/termination_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loaded_modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/processes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spawn.cpp)
find_package(Threads REQUIRED)
target_link_libraries(ceplat_processes PRIVATE Threads::Threads ${CMAKE_DL_LIBS})

# The start-up code that every program links: main() calls the program's WinMain.
add_library(ceplat_winmain STATIC ${CMAKE_CURRENT_LIST_DIR}/entry/winmain_main.cpp)
target_include_directories(ceplat_winmain PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(ceplat_winmain PUBLIC ceplat)

include(${CMAKE_CURRENT_LIST_DIR}/modules.cmake)
