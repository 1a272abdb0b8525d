# Plotting 100 sun cutters with all their contours (20 overlapping, merged) against plotting their
# plain copy; prints the ratio.
#   bench_insolar_cutter [benchmark options]
add_executable(bench_insolar_cutter ${CMAKE_CURRENT_LIST_DIR}/insolar_cutter.cpp)
target_link_libraries(bench_insolar_cutter PRIVATE insolar_model insolar_shell benchmark::benchmark)
