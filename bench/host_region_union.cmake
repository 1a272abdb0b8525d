# The union of 500 to 4,000 stripe regions of curved glass walls: all at once as UNION unites them
# beside one after another and shapely's unary_union of the same stripes; prints the times and the
# exponent of their growth with the count.
#   bench_host_region_union [--max N] [--sequential N] [--repeat R]
add_executable(bench_host_region_union ${CMAKE_CURRENT_LIST_DIR}/host_region_union.cpp)
target_include_directories(bench_host_region_union PRIVATE ${CMAKE_SOURCE_DIR}/platform/host/tests)
target_link_libraries(bench_host_region_union PRIVATE platform_host)
