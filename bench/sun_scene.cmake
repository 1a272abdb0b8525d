# The sun scene's frame (faces, ground shadows by the stencil passes and the patches the glass
# mirrors) on a generated district at 400 x 300: frames per second beside a plain frame of the same
# faces and the 3D simulation view's ground-shadow frame of the same district.
# Then BuildScene of a drawing of slab buildings: entities per second beside InitModel alone, and
# how BuildScene's time grows with the buildings, also with every second building a curtain wall.
#   bench_sun_scene [--faces N] [--buildings N] [--png FILE]   (default: 1,000 and 5,000 faces and
#   500, 1,000, 2,000 and 4,000 buildings with the fitted exponent of the time; --png writes the sun
#   scene's frame of the first size)
add_executable(bench_sun_scene ${CMAKE_CURRENT_LIST_DIR}/sun_scene.cpp)
target_link_libraries(bench_sun_scene PRIVATE insolar_reflection insolar_simulation)
