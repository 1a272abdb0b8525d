# One recomputation of all samples of a valid-sunlight building on the engine benchmark's
# district: samples x steps per second with the rotated-box pre-test of the shadows, against the
# same recomputation testing every shadow exactly.
#   bench_insolar_validsun [--buildings N] [--repeat R]
add_executable(bench_insolar_validsun ${CMAKE_CURRENT_LIST_DIR}/insolar_validsun.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_validsun PRIVATE insolar_model insolar_core)
