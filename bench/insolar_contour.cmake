# Iso-line tracing: 16 levels through a 2000 x 2000 analytic grid with the kernel's fitting graph,
# against gdal_contour on the same grid written as an ASCII grid (time ratio).
#   bench_insolar_contour [--size N] [--repeat R]
add_executable(bench_insolar_contour ${CMAKE_CURRENT_LIST_DIR}/insolar_contour.cpp)
target_link_libraries(bench_insolar_contour PRIVATE nexcore platform_host)
