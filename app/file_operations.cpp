/*
 * Fills the table of file operations with the system's own calls, wrapping the two that need fixed
 * arguments.
 */
#include "file_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace rectmesh::grid {

namespace {

int createTemporary(char* pattern) { return ::mkostemp(pattern, O_CLOEXEC); }

int renameWithFlags(const char* from, const char* to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

// Filled by position: entries must follow the struct's field order, and swapping fsync and close
// would still compile.
constexpr FileOperations system{createTemporary, ::fchmod,        ::fchown, ::fsync,
                                ::close,         renameWithFlags, ::rename, ::unlink};

}  // namespace

const FileOperations& systemFileOperations() noexcept { return system; }

}  // namespace rectmesh::grid
