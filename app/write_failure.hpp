#pragma once

#include <exception>
#include <string>

namespace rectmesh::grid {

/// Why a writer failed, for a message after the file's name: the text of the errno a failed
/// write had (a sink's std::system_error carries it), otherwise what() of error.
[[nodiscard]] std::string writeFailure(const std::exception& error);

}  // namespace rectmesh::grid
