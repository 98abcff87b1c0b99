#pragma once

#include <sys/types.h>

namespace rectmesh::grid {

/// The calls that create, complete and put outputs in place, each returning what the system
/// call returns and setting errno. They are one table so that a test can make any of them fail
/// at any point, which the system cannot be made to do on demand.
struct FileOperations {
  int (*createTemporary)(char* pattern);  ///< mkostemp with O_CLOEXEC
  int (*changeMode)(int fd, mode_t mode);
  int (*changeOwner)(int fd, uid_t owner, gid_t group);
  int (*sync)(int fd);
  int (*close)(int fd);
  /// renameat2 in the working folder: RENAME_EXCHANGE, RENAME_NOREPLACE or 0.
  int (*renameWithFlags)(const char* from, const char* to, unsigned flags);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
};

/// The operations as the system does them.
[[nodiscard]] const FileOperations& systemFileOperations() noexcept;

}  // namespace rectmesh::grid
