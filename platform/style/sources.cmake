# The Pocket PC look: metrics, colours and the shared drawing pieces.
target_sources(ceplat_style PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/painter.cpp)
