# Textures: a 4000 x 3000 JPEG loaded and fitted to 1024 x 1024 by CTexture, against Pillow opening
# and resizing the same file.
add_executable(bench_paintwork_texture ${CMAKE_CURRENT_LIST_DIR}/paintwork_texture.cpp)
target_link_libraries(bench_paintwork_texture PRIVATE paintwork_render)
