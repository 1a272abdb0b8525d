# Subject-object shading decisions on the engine benchmark's district: subjects keeping their
# range regions between objects, against rebuilding a subject's range for every pair.
#   bench_insolar_shading [--buildings N] [--repeat R]
add_executable(bench_insolar_shading ${CMAKE_CURRENT_LIST_DIR}/insolar_shading.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_shading PRIVATE insolar_reports insolar_core)
