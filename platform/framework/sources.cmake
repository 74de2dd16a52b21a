# The application framework's module-state switching, the only part of the
# framework that libraries linked against it rely on.
target_sources(ceplat_framework PRIVATE ${CMAKE_CURRENT_LIST_DIR}/module_state.cpp)
