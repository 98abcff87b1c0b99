#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace rectmesh::io {

/// A file that could not be created, written or put in place: what() names the file and the
/// reason, "PATH: REASON" ("out/set_2.vtu: cannot write: No space left on device").
class FileError : public std::runtime_error {
 public:
  /// code is the system's error behind reason, when there is one.
  FileError(const std::string& path, const std::string& reason, std::error_code code = {});

  /// The file, as its writer was given it.
  [[nodiscard]] const std::string& path() const noexcept { return *file; }
  /// The system's error (an errno in std::generic_category()), empty for another failure (a
  /// writer's refusal of the mesh, which the exception then holds as its nested exception).
  [[nodiscard]] std::error_code code() const noexcept { return error; }

 private:
  std::shared_ptr<const std::string> file;  // shared: copying an exception must not throw
  std::error_code error;
};

}  // namespace rectmesh::io
