# The single-window glare analysis's sampling on the engine benchmark's district: W windows facing
# C glass walls over a day at a ten-minute step (wall by wall, then all walls at once), window-steps
# per second with the ray box test on and off.
#   bench_glare_window [--buildings N] [--walls C] [--windows W] [--repeat R]
add_executable(bench_glare_window ${CMAKE_CURRENT_LIST_DIR}/glare_window.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_glare_window PRIVATE insolar_reflection insolar_core)
