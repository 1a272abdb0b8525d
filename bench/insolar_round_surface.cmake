# Surface sunlight on a square slab, a round slab and a round tower, each alone, analysed on its own
# walls and roof: triangles, seconds and the round slab's time over the square slab's.
#   bench_insolar_round_surface [--full-scan] [--repeat R]
add_executable(bench_insolar_round_surface ${CMAKE_CURRENT_LIST_DIR}/insolar_round_surface.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_round_surface PRIVATE insolar_analysis insolar_core)
