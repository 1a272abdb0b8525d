# Material preview: frames per second of a 256 x 256 preview (sphere and cube, with and without a
# diffuse map and a bump map) against a bare clear and swap on the same offscreen context.
add_executable(bench_paintwork_preview ${CMAKE_CURRENT_LIST_DIR}/paintwork_preview.cpp)
target_link_libraries(bench_paintwork_preview PRIVATE paintwork_render benchmark::benchmark)
