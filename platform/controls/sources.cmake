# The basic controls (static, button, edit), the paint on the parent's
# colours they share, and the icon and bitmap loaders that statics show
# images with.
target_sources(ceplat_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parent_colored_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static.cpp)
