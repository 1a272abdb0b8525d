# The envelope search on a generated district: its initialisation pass and ten generations, and
# its evaluations per second against the same evaluations with every unit's shade cast afresh.
#   bench_insolar_envelope [--buildings N] [--windows M per building] [--repeat R]
add_executable(bench_insolar_envelope ${CMAKE_CURRENT_LIST_DIR}/insolar_envelope.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_envelope PRIVATE insolar_optimisation insolar_core)
