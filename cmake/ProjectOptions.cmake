option(RECTMESH_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(RECTMESH_BUILD_TESTS "Build the tests (needs GoogleTest and valgrind; only at top level)" OFF)
option(RECTMESH_INSTALL "Install the library, programs and CMake package" ${PROJECT_IS_TOP_LEVEL})
option(RECTMESH_FAULT_TESTS "Build the allocation fault-injection tests (not with AddressSanitizer)" ON)
option(RECTMESH_BENCHMARKS "Build the benchmark (needs Google Benchmark)" OFF)
option(RECTMESH_MEMCHECK_TESTS "Run the program and unit tests under valgrind (not with sanitizers)" ON)

# Without a build type a single-config generator builds with no optimisation at all: a user's
# plain configure gets the optimised build instead. As a subproject the build type is the parent's.
get_property(rectmesh_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(PROJECT_IS_TOP_LEVEL AND NOT rectmesh_multi_config AND NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING
    "Build type: Debug, Release, RelWithDebInfo or MinSizeRel" FORCE)
  set_property(CACHE CMAKE_BUILD_TYPE PROPERTY STRINGS Debug Release RelWithDebInfo MinSizeRel)
endif()

# A parent project's tests are its own business: ours only ever build at the top level.
if(NOT PROJECT_IS_TOP_LEVEL)
  set(RECTMESH_BUILD_TESTS OFF)
endif()

# Warnings apply to the project's own targets only, never to its consumers.
function(rectmesh_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  if(RECTMESH_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
