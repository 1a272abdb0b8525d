# Whole-drawing selection through the sunlight commands' filters on a generated 100,000-entity
# drawing: the host's filter test beside the test over every group of each entity.
#   bench_host_select [--entities N] [benchmark options]
# bench/host_select_site.sh CADHOST... times a generated site through cadhost step by step.
add_executable(bench_host_select ${CMAKE_CURRENT_LIST_DIR}/host_select.cpp)
target_link_libraries(bench_host_select PRIVATE platform_host benchmark::benchmark)
