# The approval tables' sampling pass against the engine's window loop on the generated district.
#   bench_insolar_approval [--buildings N] [--windows M] [--repeat R]
add_executable(bench_insolar_approval ${CMAKE_CURRENT_LIST_DIR}/insolar_approval.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_approval PRIVATE insolar_reports insolar_core)
