# The grid sunlight engine on the engine benchmark's district, 大寒 8:00 to 16:00: rows filled step
# by step on every core, optionally checked against the node-by-node loop; its numpy peer is
# bench/insolar_grid_numpy.py on the file --dump writes.
#   bench_insolar_grid [--buildings N] [--points P | --spacing MM] [--step MIN] [--threads T]
#                      [--repeat R] [--check] [--dump FILE]
add_executable(bench_insolar_grid ${CMAKE_CURRENT_LIST_DIR}/insolar_grid.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_grid PRIVATE insolar_analysis insolar_core)
