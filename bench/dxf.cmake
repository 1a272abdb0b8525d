# DXF load and save of a generated 100,000-entity drawing, with ezdxf's times on the same file.
add_executable(bench_dxf ${CMAKE_CURRENT_LIST_DIR}/dxf_bench.cpp)
target_link_libraries(bench_dxf PRIVATE platform_host benchmark::benchmark)
