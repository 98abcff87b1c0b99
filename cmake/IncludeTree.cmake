# Headers are included as <rectmesh/FOLDER/NAME.hpp>. The source folders sit at the top of the
# project, so the build tree gets include/rectmesh/FOLDER as a link to each library folder: only
# the library's folders are reachable through it (never tests/ or app/), and a header edited in
# the source tree is the one compiled. Installed, the same paths are real folders.
set(RECTMESH_INCLUDE_TREE ${PROJECT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${RECTMESH_INCLUDE_TREE}/rectmesh)

# Adds headers given relative to the project root (FOLDER/NAME.hpp) to target's public headers.
function(rectmesh_add_headers target)
  set(linked)
  foreach(header IN LISTS ARGN)
    cmake_path(GET header PARENT_PATH folder)
    set(link ${RECTMESH_INCLUDE_TREE}/rectmesh/${folder})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
    list(APPEND linked ${RECTMESH_INCLUDE_TREE}/rectmesh/${header})
  endforeach()
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${RECTMESH_INCLUDE_TREE}
    FILES ${linked})
endfunction()

# Configures template (relative to the project root) into <rectmesh/NAME> as a public header.
function(rectmesh_add_generated_header target template name)
  configure_file(${PROJECT_SOURCE_DIR}/${template} ${RECTMESH_INCLUDE_TREE}/rectmesh/${name} @ONLY)
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${RECTMESH_INCLUDE_TREE}
    FILES ${RECTMESH_INCLUDE_TREE}/rectmesh/${name})
endfunction()
