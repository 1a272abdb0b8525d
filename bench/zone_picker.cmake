# The place picker over the bundled zone.dbf: loading the places and filling the province and place
# lists, with dbfread's time on the same table.
add_executable(zone_picker_bench ${CMAKE_CURRENT_LIST_DIR}/zone_picker_bench.cpp)
target_link_libraries(zone_picker_bench PRIVATE insolar_shell_ui benchmark::benchmark)
target_compile_definitions(zone_picker_bench PRIVATE SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
