# Builds and runs the consumer project (consumer/) with one compiler, consuming the library one
# way, and checks what the library leaves in the consumer's build and install. Run with cmake -P:
#   MODE          installed (BUILD_DIR installed, then find_package), subdirectory, fetch-source
#                 or fetch-url (FetchContent from a clean local copy of SOURCE_DIR)
#   SOURCE_DIR, BUILD_DIR, CONSUMER_DIR, WORK_DIR, GENERATOR, COMPILER (a name on PATH),
#   CXX_FLAGS, LINKER_FLAGS, VERSION (the project's), ASKED_INSTALL (ON: also check that a parent
#   that sets RECTMESH_INSTALL=ON gets the library installed, which builds all of it)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/package_support.cmake)

require_program(compiler ${COMPILER} "package that provides ${COMPILER} (g++ or clang)")
file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(configure ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${compiler} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" -DRECTMESH_EXPECTED_VERSION=${VERSION})

if(MODE STREQUAL "installed")
  set(prefix ${WORK_DIR}/install)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  run(${configure} -DRECTMESH_CONSUME=package -DCMAKE_PREFIX_PATH=${prefix})
  # The consumer and every installed header alone.
  run(${CMAKE_COMMAND} --build ${build})
else()
  set(source ${SOURCE_DIR})
  if(MODE STREQUAL "fetch-url")
    # A local folder as a download: the tree without its build folders and history, which
    # FetchContent copies in turn.
    set(source ${WORK_DIR}/source)
    file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/*)
    list(FILTER entries EXCLUDE REGEX "/(build|\\.git)$")
    file(COPY ${entries} DESTINATION ${source})
  elseif(NOT MODE STREQUAL "subdirectory" AND NOT MODE STREQUAL "fetch-source")
    message(FATAL_ERROR "MODE: unknown way '${MODE}'")
  endif()
  # A parent that asks for the library's tests must still get none.
  run(${configure} -DRECTMESH_CONSUME=${MODE} -DRECTMESH_SOURCE=${source}
    -DRECTMESH_BUILD_TESTS=ON)
  run(${CMAKE_COMMAND} --build ${build} --target consumer)
endif()
run_capturing(reports ${build}/consumer)

# A consumer's own header of a library name must not stand in for the library's (shadow/ is
# first on the consumer's path), and the library's other folders must be out of reach.
file(STRINGS ${build}/unreachable.txt listing)
foreach(entry IN LISTS listing)
  string(REGEX MATCH "^([^=]+)=(.+)$" entry ${entry})
  set(target ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  string(REGEX REPLACE "^rectmesh/" "" source_path ${path})
  if(NOT EXISTS ${SOURCE_DIR}/${source_path} AND NOT EXISTS ${SOURCE_DIR}/tests/${source_path})
    message(FATAL_ERROR "${path} names no file of the library's tree: the check would be empty")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target ${target}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${path}" named)
  if(status EQUAL 0 OR named EQUAL -1 OR NOT output MATCHES "No such file|file not found")
    message(FATAL_ERROR "#include <${path}> must fail for want of the file; it gave "
      "(${status}):\n${output}")
  endif()
endforeach()

if(MODE STREQUAL "installed")
  message(STATUS "the consumer built and ran against ${prefix} with ${COMPILER}")
  return()
endif()

# The consumer's one test is all its build registers, and no test of the library is built.
function(expect_no_library_tests)
  run_capturing(tests ${CMAKE_CTEST_COMMAND} --test-dir ${build} -N)
  if(NOT tests MATCHES "#1: consumer\\.runs\n" OR NOT tests MATCHES "Total Tests: 1\n")
    message(FATAL_ERROR "the library registered tests in its parent:\n${tests}")
  endif()
  library_test_files(test_files ${build})
  if(test_files)
    message(FATAL_ERROR "the library built tests in its parent: ${test_files}")
  endif()
endfunction()

expect_no_library_tests()
set(prefix ${WORK_DIR}/install-default)
run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
if(NOT installed STREQUAL "bin/consumer")
  message(FATAL_ERROR "the library installed into its parent's prefix: ${installed}")
endif()

if(ASKED_INSTALL)
  run(${configure} -DRECTMESH_INSTALL=ON)
  run(${CMAKE_COMMAND} --build ${build})
  expect_no_library_tests()
  set(prefix ${WORK_DIR}/install-asked)
  run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
  expect_installed(${prefix} bin/consumer bin/rectmesh include/rectmesh/version.hpp
    include/rectmesh/rectmesh.hpp
    include/rectmesh/mesh/element_mesh.hpp lib/cmake/rectmesh/rectmeshConfig.cmake
    lib/cmake/rectmesh/rectmeshConfigVersion.cmake lib/cmake/rectmesh/rectmeshTargets.cmake)
endif()
message(STATUS "the consumer built and ran with the library as ${MODE}, with ${COMPILER}")
