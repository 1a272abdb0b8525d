# Surface sunlight's loop on the engine benchmark's district: the facades of its four tallest
# buildings split into triangles, triangles x steps per second of the surface loop (one ray test a
# triangle and step) against the threaded point periods of the same test points, and their ratio.
#   bench_insolar_surface [--buildings N] [--threads T] [--repeat R]
add_executable(bench_insolar_surface ${CMAKE_CURRENT_LIST_DIR}/insolar_surface.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_surface PRIVATE insolar_analysis insolar_core)
