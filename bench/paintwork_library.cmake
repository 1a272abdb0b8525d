# Material libraries: listing the categories and loading one category's materials of a generated
# library of 20,000 rows in 500 categories, with dbfread's time on the same file.
add_executable(paintwork_library_bench ${CMAKE_CURRENT_LIST_DIR}/paintwork_library_bench.cpp)
target_link_libraries(paintwork_library_bench PRIVATE paintwork_library benchmark::benchmark)
target_compile_definitions(paintwork_library_bench PRIVATE
  MAKE_LIBRARY="${CMAKE_SOURCE_DIR}/paintwork/library/tools/make_std_library.py")
