# tablink: 100,000 rows of 5 fields into a value table on SQLite and on PostgreSQL (a server the
# benchmark starts), beside the sqlite3 shell's -csv and psql's -A output of the same query.
add_executable(tablink_query_bench ${CMAKE_CURRENT_LIST_DIR}/tablink_query_bench.cpp)
target_link_libraries(tablink_query_bench PRIVATE tablink platform_ado_test_support benchmark::benchmark)
