# Archive and code-page throughput: settings files and tables hold many short strings. StretchBlt of
# a full-HD picture is measured against cairo's own scaled paint of the same pixels.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(bench_platform_mfc ${CMAKE_CURRENT_SOURCE_DIR}/platform_mfc_bench.cpp)
target_link_libraries(bench_platform_mfc PRIVATE platform_mfc PkgConfig::BENCH_CAIRO benchmark::benchmark
                      benchmark::benchmark_main)
