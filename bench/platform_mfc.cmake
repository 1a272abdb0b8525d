# Archive and code-page throughput: settings files and tables hold many short strings.
add_executable(bench_platform_mfc ${CMAKE_CURRENT_SOURCE_DIR}/platform_mfc_bench.cpp)
target_link_libraries(bench_platform_mfc PRIVATE platform_mfc benchmark::benchmark benchmark::benchmark_main)
