# The registry on SQLite.
find_package(SQLite3 REQUIRED)
target_sources(ceplat_registry PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlite_failure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_failures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wait_bound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_turn.cpp)
target_link_libraries(ceplat_registry PRIVATE SQLite::SQLite3)
