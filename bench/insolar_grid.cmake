# The grid sunlight engine on the engine benchmark's district: nodes x steps per second with the
# box pre-filters of buildings and shadows, against the same loop testing every outline exactly.
#   bench_insolar_grid [--buildings N] [--spacing MM] [--repeat R]
add_executable(bench_insolar_grid ${CMAKE_CURRENT_LIST_DIR}/insolar_grid.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_grid PRIVATE insolar_analysis insolar_core)
