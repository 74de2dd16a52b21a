# One frame of the SDL display: composing the screen and sending it at scale 2.
find_package(SDL2 REQUIRED)
add_executable(display_frame_bench ${CMAKE_CURRENT_LIST_DIR}/display_frame_bench.cpp)
target_include_directories(display_frame_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(display_frame_bench PRIVATE ceplat_internal ceplat_sdl SDL2::SDL2 benchmark::benchmark)
