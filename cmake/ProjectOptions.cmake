option(RECTMESH_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(RECTMESH_FAULT_TESTS "Build the allocation fault-injection tests (not with AddressSanitizer)" ON)
option(RECTMESH_BENCHMARKS "Build the benchmark (needs Google Benchmark)" OFF)
option(RECTMESH_MEMCHECK_TESTS "Run the program and unit tests under valgrind (not with sanitizers)" ON)

# Warnings apply to the project's own targets only, never to its consumers.
function(rectmesh_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Elements have no virtual destructor by design and are only ever destroyed as their own type
    # (list entries, locals, std::unique_ptr<T>); clang flags every such destruction of a non-final
    # element class, including the standard containers' own.
    target_compile_options(${target} PRIVATE -Wno-delete-non-abstract-non-virtual-dtor)
  endif()
  if(RECTMESH_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
