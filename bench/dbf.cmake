# dBASE tables: reading a 100,000-record zone-shaped table, with dbfread's time on the same file.
add_executable(dbf_read_bench ${CMAKE_CURRENT_LIST_DIR}/dbf_read_bench.cpp)
target_link_libraries(dbf_read_bench PRIVATE dbf benchmark::benchmark)
