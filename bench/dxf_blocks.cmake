# DXF save and load of drawings with many blocks (each inserted once), and the plot of blocks nested
# forty levels deep, each inserting the one below twice.
add_executable(bench_dxf_blocks ${CMAKE_CURRENT_LIST_DIR}/dxf_blocks_bench.cpp)
target_link_libraries(bench_dxf_blocks PRIVATE platform_host)
