# Installs the programs, the headers under include/rectmesh, the library and a CMake package that
# gives find_package(rectmesh CONFIG) the targets rectmesh::mesh, rectmesh::io and, when built,
# rectmesh::mpi (the components mesh, io and mpi).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Installed programs find a shared library beside their own prefix, wherever it was moved.
file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(rectmesh PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")

set(RECTMESH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rectmesh)
set(RECTMESH_WITH_MPI OFF)
set(installed_libraries rectmesh_mesh rectmesh_io)
if(TARGET rectmesh_mpi)
  set(RECTMESH_WITH_MPI ON)
  list(APPEND installed_libraries rectmesh_mpi)
endif()
install(TARGETS ${installed_libraries} EXPORT rectmeshTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS rectmesh RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET rectmesh-grid)
  set_target_properties(rectmesh-grid PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  install(TARGETS rectmesh-grid RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(EXPORT rectmeshTargets NAMESPACE rectmesh:: DESTINATION ${RECTMESH_CMAKE_DIR})
configure_package_config_file(cmake/rectmeshConfig.cmake.in
  ${PROJECT_BINARY_DIR}/rectmeshConfig.cmake INSTALL_DESTINATION ${RECTMESH_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/rectmeshConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rectmeshConfig.cmake
  ${PROJECT_BINARY_DIR}/rectmeshConfigVersion.cmake DESTINATION ${RECTMESH_CMAKE_DIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rectmesh)
