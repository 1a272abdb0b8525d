# tablink: a 20,000,000-byte file stored in a SQLite table and written back through
# CZAFPackageDbOper, beside the sqlite3 shell's readfile() and writefile() on the same table.
add_executable(tablink_package ${CMAKE_CURRENT_LIST_DIR}/tablink_package.cpp)
target_link_libraries(tablink_package PRIVATE tablink platform_ado_test_support benchmark::benchmark)
