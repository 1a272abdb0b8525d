# The generic HVAC properties of a duct: GetIDsOfNames and Invoke of the 106 gets through the
# generated type information, beside the same generic accessor called directly.
add_executable(mepbridge_dispatch ${CMAKE_CURRENT_LIST_DIR}/mepbridge_dispatch.cpp)
target_include_directories(mepbridge_dispatch PRIVATE ${CMAKE_SOURCE_DIR}/mepbridge/src)
target_link_libraries(mepbridge_dispatch PRIVATE mepbridge mepcore nexcore platform_com platform_host platform_win
                      benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(mepbridge_dispatch PRIVATE SUITE_BINARY_DIR="${CMAKE_BINARY_DIR}")
