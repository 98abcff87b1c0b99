# Builds SOURCE_DIR with BUILD_SHARED_LIBS=ON and installs it; checks each library's soname and
# link chain, then moves the prefix elsewhere and checks that the programs still find their
# libraries (relative RPATH), that rectmesh writes its transcript and that the consumer builds
# against the moved package. Run with cmake -P:
#   SOURCE_DIR, CONSUMER_DIR, WORK_DIR, GENERATOR, TRANSCRIPT, VERSION (major.minor.patch)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/package_support.cmake)

require_program(readelf readelf binutils)
require_program(ldd ldd libc-bin)
file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(prefix ${WORK_DIR}/install)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} -DBUILD_SHARED_LIBS=ON
  --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build ${build})
run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})

# Dynamic section entries of kind (SONAME, RUNPATH, NEEDED) of a file, in order.
function(dynamic_entries out file kind)
  run_capturing(dynamic ${readelf} -d ${file})
  string(REGEX MATCHALL "\\(${kind}\\)[^[]*\\[[^]\n]*\\]" lines "${dynamic}")
  set(values)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.*\\[(.*)\\]$" "\\1" value "${line}")
    list(APPEND values "${value}")
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

# lib<name>.so -> lib<name>.so.MAJOR -> lib<name>.so.VERSION, whose soname is lib<name>.so.MAJOR.
string(REGEX MATCH "^[0-9]+" major ${VERSION})
file(GLOB libraries RELATIVE ${prefix}/lib ${prefix}/lib/librectmesh_*.so)
if(NOT "librectmesh_mesh.so" IN_LIST libraries)
  message(FATAL_ERROR "no shared librectmesh_mesh.so installed: ${libraries}")
endif()
foreach(library IN LISTS libraries)
  set(first "(not a link)")
  set(second "(not a link)")
  if(IS_SYMLINK ${prefix}/lib/${library})
    file(READ_SYMLINK ${prefix}/lib/${library} first)
  endif()
  if(IS_SYMLINK ${prefix}/lib/${library}.${major})
    file(READ_SYMLINK ${prefix}/lib/${library}.${major} second)
  endif()
  if(NOT first STREQUAL "${library}.${major}" OR NOT second STREQUAL "${library}.${VERSION}"
      OR IS_SYMLINK ${prefix}/lib/${library}.${VERSION}
      OR NOT EXISTS ${prefix}/lib/${library}.${VERSION})
    message(FATAL_ERROR "${library} links to ${first}, and ${library}.${major} to ${second}, "
      "in place of ${library}.${major} and ${library}.${VERSION} (a file)")
  endif()
  dynamic_entries(soname ${prefix}/lib/${library}.${VERSION} SONAME)
  if(NOT soname STREQUAL "${library}.${major}")
    message(FATAL_ERROR "${library}: soname '${soname}', not ${library}.${major}")
  endif()
endforeach()

# A copy of the prefix elsewhere, the original gone: nothing may point back into it.
set(moved ${WORK_DIR}/elsewhere/prefix)
file(MAKE_DIRECTORY ${WORK_DIR}/elsewhere)
file(RENAME ${prefix} ${moved})
file(GLOB programs ${moved}/bin/*)
foreach(program IN LISTS programs)
  dynamic_entries(runpath ${program} RUNPATH)
  if(NOT runpath STREQUAL "$ORIGIN/../lib")
    message(FATAL_ERROR "${program}: RUNPATH '${runpath}', not $ORIGIN/../lib")
  endif()
  run_capturing(resolved ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${ldd} ${program})
  string(FIND "${resolved}" "${moved}/bin/../lib/librectmesh_mesh.so.${major}" found)
  if(resolved MATCHES "not found" OR found EQUAL -1)
    message(FATAL_ERROR "${program} does not load its libraries from ${moved}:\n${resolved}")
  endif()
endforeach()
expect_transcript(${moved}/bin/rectmesh ${TRANSCRIPT})

set(consumer ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumer} -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${moved} -DRECTMESH_EXPECTED_VERSION=${VERSION})
run(${CMAKE_COMMAND} --build ${consumer})
run_capturing(reports ${consumer}/consumer)
message(STATUS "the shared build installed, moved and ran from ${moved}")
