# The 3D simulation's face-pair matrix for a generated district, filled as the progress dialog
# fills it, against the plain all-pairs relation loop; prints time, bytes and the ratio.
#   bench_insolar_simulation [--faces N]   (default: 1,000 and 5,000 faces; exit 1 on a difference)
add_executable(bench_insolar_simulation ${CMAKE_CURRENT_LIST_DIR}/insolar_simulation.cpp)
target_link_libraries(bench_insolar_simulation PRIVATE insolar_simulation)
