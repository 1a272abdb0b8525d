# Word output: writing a 1,000 x 10 table with merges and shading, with python-docx's time on the
# same table.
add_executable(docx_writer_bench ${CMAKE_CURRENT_LIST_DIR}/docx_writer.cpp)
target_link_libraries(docx_writer_bench PRIVATE nexkit platform_win benchmark::benchmark)
