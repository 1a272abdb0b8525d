# The micro-region method of the equal-hour curves on the engine benchmark's district (大寒,
# 8:00 to 16:00 at a six-minute step, levels of 2 and 4 hours): its time against the fitting
# method at grid 500 over the shadows' extents (ratio), the number of micro-regions and the share
# of each of its passes, the division of the plane (the arrangement) among them.
#   bench_insolar_micro [--buildings N] [--repeat R] [--threads T] [--dxf PREFIX]
add_executable(bench_insolar_micro ${CMAKE_CURRENT_LIST_DIR}/insolar_micro.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_include_directories(bench_insolar_micro PRIVATE ${CMAKE_SOURCE_DIR}/insolar/analysis/src)
target_link_libraries(bench_insolar_micro PRIVATE insolar_analysis insolar_core)
