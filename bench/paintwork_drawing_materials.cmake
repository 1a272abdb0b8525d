# Drawing materials: listing the render materials of a drawing of 2,000 RM_SDB references and
# finding each one's reference, against ezdxf reading the same references and their names.
add_executable(bench_paintwork_drawing_materials ${CMAKE_CURRENT_LIST_DIR}/paintwork_drawing_materials.cpp)
target_link_libraries(bench_paintwork_drawing_materials PRIVATE paintwork_render benchmark::benchmark)
