#include <rectmesh/io/pipeline/write_failure.hpp>

#include <array>
#include <cstring>
#include <exception>
#include <system_error>

#include <rectmesh/io/file_set.hpp>

namespace rectmesh::io {

namespace {

// The system's error error carries, if any.
const std::system_error* systemError(const std::exception& error) {
  const auto* const system = dynamic_cast<const std::system_error*>(&error);
  return system != nullptr && (system->code().category() == std::generic_category() ||
                               system->code().category() == std::system_category())
             ? system
             : nullptr;
}

}  // namespace

std::string writeFailure(const std::exception& error) {
  if (const std::system_error* const system = systemError(error)) {
    // The pieces of a .pvtu fail on threads of their own: strerror's buffer is not theirs to
    // share. GNU's strerror_r returns the text, in the buffer or not.
    std::array<char, 256> buffer{};
    return ::strerror_r(system->code().value(), buffer.data(), buffer.size());
  }
  return error.what();
}

void throwWriteFailure(const std::string& path, const std::exception& error) {
  const std::system_error* const system = systemError(error);
  std::throw_with_nested(FileError(path, "cannot write: " + writeFailure(error),
                                   system != nullptr ? system->code() : std::error_code{}));
}

}  // namespace rectmesh::io
