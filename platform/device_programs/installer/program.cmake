# The package installer: cabinets through libgcab, the manifest, and the
# installation itself, shared by the installer command, the packing tool that
# the build uses and the tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GCAB REQUIRED IMPORTED_TARGET libgcab-1.0)

add_library(ceinstaller STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cabinet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/change_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/destinations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/durable_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_transaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/package_manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/package_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/running_programs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staging.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/work_folder.cpp)
target_link_libraries(ceinstaller PUBLIC ceplat_internal PRIVATE PkgConfig::GCAB)

add_executable(ceinstall ${CMAKE_CURRENT_LIST_DIR}/ceinstall.cpp)
target_link_libraries(ceinstall PRIVATE ceinstaller)

add_executable(cepack ${CMAKE_CURRENT_LIST_DIR}/cepack.cpp)
target_link_libraries(cepack PRIVATE ceinstaller)
