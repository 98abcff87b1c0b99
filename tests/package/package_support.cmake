# Helpers shared by the package test scripts (run with cmake -P).

# Runs a command; stops the script, naming the command, if it fails.
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGV " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# Runs a command and puts its standard output in out; stops the script if it fails.
function(run_capturing out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE text
    ERROR_VARIABLE text)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets out to the full path of program; stops the script, naming the Debian package, if missing.
function(require_program out program package)
  find_program(found_${out} ${program} NO_CACHE)
  if(NOT found_${out})
    message(FATAL_ERROR "${program} not found: install Debian's ${package}")
  endif()
  set(${out} ${found_${out}} PARENT_SCOPE)
endfunction()

# Stops the script unless every path (relative to prefix) exists.
function(expect_installed prefix)
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${prefix}/${path})
      message(FATAL_ERROR "not installed: ${prefix}/${path}")
    endif()
  endforeach()
endfunction()

# Runs program with standard input empty and stops the script unless it exits 0 having written
# exactly the transcript file.
function(expect_transcript program transcript)
  execute_process(COMMAND ${program} INPUT_FILE /dev/null RESULT_VARIABLE status
    OUTPUT_VARIABLE written ERROR_VARIABLE errors)
  file(READ ${transcript} expected)
  if(NOT status EQUAL 0 OR NOT written STREQUAL expected OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${program} exited ${status}, wrote to standard error:\n${errors}\n"
      "and to standard output:\n${written}\nin place of:\n${expected}")
  endif()
endfunction()

# Sets out to the files and folders under dir that belong to the library's test programs.
function(library_test_files out dir)
  file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(FILTER found INCLUDE REGEX "(^|/)rectmesh_[^/]*test[^/]*$")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
