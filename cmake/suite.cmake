# Helpers shared by every folder's CMakeLists.txt.
#
#   suite_library(NAME <target> [SHARED|INTERFACE] [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
#     One library per folder; its public headers live in <folder>/include.
#   suite_tests(NAME <target> SOURCES ... [DEPS ...])
#     A GoogleTest executable from <folder>/tests, registered with CTest. Tests run with
#     SUITE_SOURCE_DIR (the repository) and SUITE_BINARY_DIR (the build tree) in their environment.

function(suite_library)
  cmake_parse_arguments(A "SHARED;INTERFACE" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_INTERFACE)
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
    return()
  endif()
  if(A_SHARED)
    add_library(${A_NAME} SHARED ${A_SOURCES})
  else()
    add_library(${A_NAME} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

function(suite_tests)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${A_NAME} PRIVATE
    SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" SUITE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    SUITE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${A_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SUITE_SOURCE_DIR=${CMAKE_SOURCE_DIR};SUITE_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# ThreadSanitizer build (e.g. BUILD_DIR=build-tsan scripts/build -DSUITE_TSAN=ON); not together
# with SUITE_SANITIZE, whose AddressSanitizer cannot share a process with it.
option(SUITE_TSAN "Build with ThreadSanitizer" OFF)
if(SUITE_TSAN)
  if(SUITE_SANITIZE)
    message(FATAL_ERROR "SUITE_TSAN and SUITE_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzzing build (scripts/fuzz, build folder build-fuzz): clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Libraries get the coverage instrumentation; only the targets in fuzz/
# link libFuzzer's main. Build the target `fuzz_targets`, which pulls in just the libraries they use.
option(SUITE_FUZZ "Build the fuzz targets in fuzz/ (clang only)" OFF)
if(SUITE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SUITE_FUZZ needs clang (CXX=clang++-14)")
  endif()
  if(SUITE_SANITIZE OR SUITE_TSAN)
    message(FATAL_ERROR "SUITE_FUZZ brings its own sanitizers")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
