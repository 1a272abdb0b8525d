# tabhost: GetSelData method 3 on 1,000 rows through the bus (a private dbus-daemon and bin/tabhost
# the benchmark starts) beside the same query into a value table and its text on tablink in process.
find_package(sdbus-c++ REQUIRED CONFIG)
add_executable(tabhost_calls ${CMAKE_CURRENT_LIST_DIR}/tabhost_calls.cpp)
target_link_libraries(tabhost_calls PRIVATE tabhost_lib platform_ado_test_support SDBusCpp::sdbus-c++ benchmark::benchmark)
target_compile_definitions(tabhost_calls PRIVATE TABHOST_PROGRAM="$<TARGET_FILE:tabhost>")
add_dependencies(tabhost_calls tabhost)
