# Swatch page: a 3 x 3 page rendered with its one offscreen bitmap and context, against nine
# off-screen previews of the same swatch size, each making a context of its own.
add_executable(bench_paintwork_swatch ${CMAKE_CURRENT_LIST_DIR}/paintwork_swatch.cpp)
target_link_libraries(bench_paintwork_swatch PRIVATE paintwork_render benchmark::benchmark)
