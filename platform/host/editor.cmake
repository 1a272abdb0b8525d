# The editor of the CAD host: input functions, selection and filters, jigs, commands, plug-in
# loading, the document manager and the cadhost session.
target_sources(platform_host PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/input.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/sysvars.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/filter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/selection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/commands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/plugins.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/host_commands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/jig.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/progress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/docman.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/editor/session.cpp)
target_link_libraries(platform_host PUBLIC platform_mfc PRIVATE ${CMAKE_DL_LIBS})
