# Facade lines' sampling on the engine benchmark's district: the facades of its tallest building
# sampled at 1 m, samples x steps per second of the threaded point periods against the one-by-one
# loop, and their ratio.
#   bench_insolar_facade [--buildings N] [--threads T] [--repeat R]
add_executable(bench_insolar_facade ${CMAKE_CURRENT_LIST_DIR}/insolar_facade.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_facade PRIVATE insolar_analysis insolar_core)
