# Offscreen OpenGL: clearing and swapping a 1280 x 720 frame into a window's picture, beside
# glReadPixels of the same frame alone.
add_executable(platform_gl_bench ${CMAKE_CURRENT_LIST_DIR}/platform_gl_bench.cpp)
target_link_libraries(platform_gl_bench PRIVATE platform_gl benchmark::benchmark)
