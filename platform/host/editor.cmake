# The editor of the CAD host: input functions, selection and filters, jigs, commands, plug-in
# loading, the document manager and the cadhost session.
target_sources(platform_host PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/input.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/sysvars.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/filter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/selection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/commands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/plugins.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/services.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/host_commands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/jig.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/progress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/docman.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/session.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/help.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/properties.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/view.cpp)
target_link_libraries(platform_host PUBLIC platform_mfc PRIVATE ${CMAKE_DL_LIBS})

# A plug-in built for the tests, kept out of bin/ so that cadhost finds it on CADHOST_PLUGIN_PATH.
add_library(edtestplug SHARED tests/editor/test_plugin.cpp)
target_link_libraries(edtestplug PRIVATE platform_host)
set_target_properties(edtestplug PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/testplug)

# Test programs that load plug-ins into their own process link this object library: the plug-ins
# unload once all tests have run (it has to be objects, not an archive, for nothing calls it).
add_library(platform_host_unload_plugins OBJECT tests/support/unload_plugins.cpp)
target_link_libraries(platform_host_unload_plugins PRIVATE platform_host GTest::gtest)

suite_tests(NAME platform_host_editor_tests
  SOURCES
    tests/editor/input_test.cpp
    tests/editor/selection_test.cpp
    tests/editor/commands_test.cpp
    tests/editor/cadhost_test.cpp
    tests/editor/terminal_test.cpp
    tests/editor/view_test.cpp
  DEPS platform_host)
add_dependencies(platform_host_editor_tests edtestplug cadhost)
# The plot tests read the pictures back with cairo.
target_link_libraries(platform_host_editor_tests PRIVATE PkgConfig::CAIRO)
target_compile_definitions(platform_host_editor_tests PRIVATE
  EDTEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/testplug"
  CADHOST_PROGRAM="$<TARGET_FILE:cadhost>")
