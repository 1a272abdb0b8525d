# Cutting 200 slab outlines under the faces of 10 sun cutters, with and without the plan-box
# pre-filter of faces per edge; prints buildings per second of each and their ratio.
#   bench_insolar_suncut [benchmark options]
add_executable(bench_insolar_suncut ${CMAKE_CURRENT_LIST_DIR}/insolar_suncut.cpp)
target_link_libraries(bench_insolar_suncut PRIVATE insolar_model insolar_shell insolar_core benchmark::benchmark)
