# Embree, only for the engine benchmark: the ray-cast bound our own obstruction test is measured against.
find_package(embree 3 QUIET)
if(embree_FOUND)
  add_library(bench_embree STATIC ${CMAKE_CURRENT_LIST_DIR}/embree_scene.cpp)
  target_include_directories(bench_embree PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(bench_embree PRIVATE embree)
else()
  message(STATUS "Embree not found: the engine benchmark runs without its Embree bound")
endif()
