#pragma once

#include <exception>
#include <string>

namespace rectmesh::io {

/// Why a writer failed, for a message after the file's name: the text of the errno a failed
/// write had (a sink's std::system_error carries it), otherwise what() of error.
[[nodiscard]] std::string writeFailure(const std::exception& error);

/// Throws FileError naming path, "cannot write: " and writeFailure(error), with the errno of a
/// sink's std::system_error as its code, and error nested in it (std::throw_with_nested): called
/// in the handler that caught error.
[[noreturn]] void throwWriteFailure(const std::string& path, const std::exception& error);

}  // namespace rectmesh::io
