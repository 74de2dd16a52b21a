# Resources: lookup of compiled resources by module, and the resource
# compiler with its ce_add_resources() build helper.
target_sources(ceplat_resources PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/load_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_api.cpp)
target_link_libraries(ceplat_resources PRIVATE ${CMAKE_DL_LIBS})

include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)
