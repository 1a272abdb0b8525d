# The window table end to end: bench/insolar_site.py generates a site of 120 slab buildings and
# 3,960 windows and times cadhost through buildings, names, windows, TWinSunAna and the save;
# bench_insolar_site_engine times one engine call on the same buildings and windows.
#   /usr/bin/python3 bench/insolar_site.py --cadhost build/bin/cadhost [--cadhost OLD/bin/cadhost]
#       --engine build/bin/bench_insolar_site_engine [--repeat R]
add_executable(bench_insolar_site_engine ${CMAKE_CURRENT_LIST_DIR}/insolar_site_engine.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_site_engine PRIVATE insolar_core)
