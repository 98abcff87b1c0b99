# Configures SOURCE_DIR as a new user would, without a preset or options, with GoogleTest and
# Google Benchmark made unfindable; checks that it chose Release; builds, installs and runs the
# program. Run with cmake -P:
#   SOURCE_DIR, WORK_DIR, TRANSCRIPT
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/package_support.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(prefix ${WORK_DIR}/install)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
# With no build type given, the build is the optimised one a user of the program wants.
file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=Release")
  message(FATAL_ERROR "a plain configure chose the build type '${build_type}', not Release")
endif()
run(${CMAKE_COMMAND} --build ${build} --parallel 8)

run_capturing(tests ${CMAKE_CTEST_COMMAND} --test-dir ${build} -N)
library_test_files(test_files ${build})
if(NOT tests MATCHES "Total Tests: 0\n" OR test_files)
  message(FATAL_ERROR "a plain configure built tests: ${test_files}\n${tests}")
endif()

run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
expect_installed(${prefix} bin/rectmesh lib/librectmesh_mesh.a include/rectmesh/version.hpp
  include/rectmesh/elements/rect_element.hpp include/rectmesh/mesh/element_mesh.hpp
  lib/cmake/rectmesh/rectmeshConfig.cmake lib/cmake/rectmesh/rectmeshConfigVersion.cmake
  lib/cmake/rectmesh/rectmeshTargets.cmake share/doc/rectmesh/LICENSE)
# Installed headers are files of their own, not links back into the source tree.
file(GLOB_RECURSE linked LIST_DIRECTORIES true ${prefix}/*)
foreach(path IN LISTS linked)
  if(IS_SYMLINK ${path})
    message(FATAL_ERROR "installed as a link: ${path}")
  endif()
endforeach()
expect_transcript(${prefix}/bin/rectmesh ${TRANSCRIPT})
message(STATUS "a plain configure built, installed and ran without test dependencies")
