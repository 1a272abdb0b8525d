# The 3D simulation's face-pair matrix for a generated district, filled as the progress dialog
# fills it, against the plain all-pairs relation loop; prints time, bytes and the ratio. Then the
# view's frames per second in both shadow modes against a plain frame of the same faces.
#   bench_insolar_simulation [--faces N] [--png FILE]   (default: 1,000 and 5,000 faces; exit 1 on a
#   difference; --png writes one all-shadows frame of the first size)
add_executable(bench_insolar_simulation ${CMAKE_CURRENT_LIST_DIR}/insolar_simulation.cpp)
target_link_libraries(bench_insolar_simulation PRIVATE insolar_simulation)
