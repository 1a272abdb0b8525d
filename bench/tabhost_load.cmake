# tabhost under load: 16 clients on a private bus, two of them leaving in the middle of 20-million-row
# queries again and again (a timed run of a tool; see bench/tabhost_load.cpp).
find_package(sdbus-c++ REQUIRED CONFIG)
add_executable(tabhost_load ${CMAKE_CURRENT_LIST_DIR}/tabhost_load.cpp)
target_link_libraries(tabhost_load PRIVATE platform_ado_test_support platform_win SDBusCpp::sdbus-c++)
target_compile_definitions(tabhost_load PRIVATE TABHOST_PROGRAM="$<TARGET_FILE:tabhost>")
add_dependencies(tabhost_load tabhost)
