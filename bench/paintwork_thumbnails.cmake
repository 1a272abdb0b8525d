# Thumbnails: a 5 x 4 page of the image library's grid over 20 JPEGs of 1600 x 1200, against
# Pillow making the same 20 thumbnails.
add_executable(bench_paintwork_thumbnails ${CMAKE_CURRENT_LIST_DIR}/paintwork_thumbnails.cpp)
target_link_libraries(bench_paintwork_thumbnails PRIVATE paintwork_library)
