# The wall snap of the curtain-wall jigs at every cursor move, on 2,000 walls and axis lines: the
# search through the pick-box selection beside a scan of every entity; prints searches per second
# of both and their ratio.
#   bench_wall_snap [benchmark options]
add_executable(bench_wall_snap ${CMAKE_CURRENT_LIST_DIR}/wall_snap.cpp)
target_link_libraries(bench_wall_snap PRIVATE insolar_reflection benchmark::benchmark)
