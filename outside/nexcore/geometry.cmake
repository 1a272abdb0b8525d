# Geometry of the kernel: points, outlines with arcs, point tests, regions, outline searches and
# 3D faces. Polygon booleans run on Clipper.
find_path(NEXCORE_CLIPPER_INCLUDE_DIR polyclipping/clipper.hpp REQUIRED)
find_library(NEXCORE_CLIPPER_LIBRARY polyclipping REQUIRED)
# Delaunay triangles of scattered points (the fitting graph's point form) come from Qhull.
find_path(NEXCORE_QHULL_INCLUDE_DIR libqhull_r/libqhull_r.h REQUIRED)
find_library(NEXCORE_QHULL_LIBRARY qhull_r REQUIRED)

list(APPEND NEXCORE_SOURCES
  src/geometry/ge_point.cpp
  src/geometry/ge_curve.cpp
  src/geometry/ge_poly.cpp
  src/geometry/ge_poly_io.cpp
  src/geometry/ge_helpers.cpp
  src/geometry/ge_face.cpp
  src/geometry/ge_face_plane.cpp
  src/geometry/ge_surface.cpp
  src/geometry/ge_region.cpp
  src/geometry/ge_network.cpp
  src/geometry/fit_graph.cpp
  src/geometry/delaunay.cpp)

# Runs after suite_library has made the target (the include sits before it): deferred to the end
# of this directory.
cmake_language(DEFER CALL nexcore_geometry_link)
function(nexcore_geometry_link)
  target_include_directories(nexcore PRIVATE ${NEXCORE_CLIPPER_INCLUDE_DIR})
  target_link_libraries(nexcore PRIVATE ${NEXCORE_CLIPPER_LIBRARY} ${NEXCORE_QHULL_LIBRARY})
  target_include_directories(nexcore PRIVATE ${NEXCORE_QHULL_INCLUDE_DIR})
  suite_tests(NAME nexcore_geometry_tests
    SOURCES tests/geometry/helpers_test.cpp tests/geometry/outline_test.cpp
            tests/geometry/face_test.cpp tests/geometry/pip_property_test.cpp
            tests/geometry/conversions_test.cpp
            tests/geometry/split_test.cpp
            tests/geometry/fit_graph_test.cpp tests/geometry/fit_scattered_test.cpp tests/geometry/fit_mesh_test.cpp
            tests/geometry/division_test.cpp
            tests/geometry/surface_test.cpp
    DEPS nexcore)
endfunction()
