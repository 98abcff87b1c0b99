option(RECTMESH_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

# Warnings apply to the project's own targets only, never to its consumers.
function(rectmesh_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  if(RECTMESH_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
