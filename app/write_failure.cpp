#include "write_failure.hpp"

#include <array>
#include <cstring>
#include <system_error>

namespace rectmesh::grid {

std::string writeFailure(const std::exception& error) {
  const auto* const system = dynamic_cast<const std::system_error*>(&error);
  if (system != nullptr && (system->code().category() == std::generic_category() ||
                            system->code().category() == std::system_category())) {
    // The pieces of a .pvtu fail on threads of their own: strerror's buffer is not theirs to
    // share. GNU's strerror_r returns the text, in the buffer or not.
    std::array<char, 256> buffer{};
    return ::strerror_r(system->code().value(), buffer.data(), buffer.size());
  }
  return error.what();
}

}  // namespace rectmesh::grid
