# The sunlight engine's time-step loop on a generated district: the one-by-one reference loop, the
# threaded and indexed loop at 1 and all threads, and Embree on the same rays as the bound (coherent
# packets of 16 and a coherent stream, its scene build counted).
#   bench_insolar_engine [--buildings N] [--windows M] [--threads T]
add_executable(bench_insolar_engine ${CMAKE_CURRENT_LIST_DIR}/insolar_engine.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/insolar_district.cpp)
target_link_libraries(bench_insolar_engine PRIVATE insolar_core)
if(TARGET bench_embree)
  target_link_libraries(bench_insolar_engine PRIVATE bench_embree)
  target_compile_definitions(bench_insolar_engine PRIVATE BENCH_HAVE_EMBREE=1)
endif()
