# The installer's memory whatever a package unpacks to: Tallyport's package,
# and the same with a file of 1.2 GB packed into 2 MB.
find_package(ZLIB REQUIRED)
add_executable(installer_bench ${CMAKE_CURRENT_LIST_DIR}/installer_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/device_programs/installer/packed_bomb.cpp)
target_include_directories(installer_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/device_programs/installer)
target_link_libraries(installer_bench PRIVATE ceinstaller ZLIB::ZLIB benchmark::benchmark)
target_compile_definitions(installer_bench PRIVATE
  CEINSTALL="$<TARGET_FILE:ceinstall>"
  PACKAGE="${CMAKE_BINARY_DIR}/bin/Tallyport.cab")
add_dependencies(installer_bench ceinstall tallyport_package)
