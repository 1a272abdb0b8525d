# The light sets of the reflection analyses on the engine benchmark's district with C glass walls
# over a day at a ten-minute step: reflection regions per second, the point test with and without
# its box pre-test, the hour grid of the multi-point analysis with and without it, and the
# reflected light at points with and without the ray box test.
#   bench_reflection [--buildings N] [--walls C] [--grid G] [--repeat R]
add_executable(bench_reflection ${CMAKE_CURRENT_LIST_DIR}/reflection.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_reflection PRIVATE insolar_reflection insolar_core)
