# The presets turn this on, so that their first configure on a fresh Debian machine installs what
# the build and its tests need; a plain configure never installs anything.
option(RECTMESH_INSTALL_DEPENDENCIES
  "Install missing Debian packages the chosen build needs (tools/install-deps.sh), at configure time"
  OFF)
# RECTMESH_INSTALL_DEPENDENCIES=OFF in the environment overrides the presets: nothing is installed,
# and a missing package shows as the configure error of whatever needs it.
if(DEFINED ENV{RECTMESH_INSTALL_DEPENDENCIES})
  set(RECTMESH_INSTALL_DEPENDENCIES "$ENV{RECTMESH_INSTALL_DEPENDENCIES}")
endif()

if(RECTMESH_INSTALL_DEPENDENCIES AND PROJECT_IS_TOP_LEVEL)
  set(groups build)
  if(RECTMESH_BUILD_TESTS)
    list(APPEND groups test)
  endif()
  if(RECTMESH_BENCHMARKS)
    list(APPEND groups bench)
  endif()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/install-deps.sh ${groups}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/install-deps.sh ${groups} failed (${status}): the packages it names "
      "are needed")
  endif()
endif()
