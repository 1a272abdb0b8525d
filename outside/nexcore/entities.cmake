# The kernel's custom entities: base and draw streams, architectural and annotation entities,
# the table entity and 3D models.
target_sources(nexcore PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/entity_base.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/arch_entities.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/wall.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/space_search.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/annotation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/sheet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/model_export.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/edit_command.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/entities/match_prop.cpp)

suite_tests(NAME nexcore_entities_tests
  SOURCES tests/entities_test.cpp tests/sheet_test.cpp tests/annotation_test.cpp tests/clip_test.cpp
  DEPS nexcore)
# The cadhost test opens a drawing of kernel entities with the kernel loaded as a plug-in.
add_dependencies(nexcore_entities_tests cadhost)

suite_tests(NAME nexcore_walls_tests
  SOURCES tests/walls_test.cpp
  DEPS nexcore)
