/*
 * Builds the message as "path: reason" and shares the path among copies of the error.
 */
#include <rectmesh/io/file_set.hpp>

namespace rectmesh::io {

FileError::FileError(const std::string& path, const std::string& reason, std::error_code code)
    : std::runtime_error(path + ": " + reason),
      file(std::make_shared<const std::string>(path)),
      error(code) {}

}  // namespace rectmesh::io
