#pragma once

// Internal to the library (not installed): the range check of the structured descriptions'
// block operations.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace rectmesh::detail {

/// Throws std::out_of_range, "owner::operation: count items from first run outside lowest ..
/// highest", unless count items from first lie within lowest .. highest (an empty range may
/// start at highest + 1); written without first + count, which could overflow. The check
/// allocates nothing: it runs on every block a writer reads.
inline void requireRange(const char* owner, const char* operation, const char* items,
                         std::int64_t first, std::size_t count, std::int64_t lowest,
                         std::int64_t highest) {
  const auto wanted = static_cast<std::uint64_t>(count);
  const bool inside = first >= lowest && first <= highest + 1 &&
                      wanted <= static_cast<std::uint64_t>(highest + 1 - first);
  if (!inside) {
    throw std::out_of_range(std::string(owner) + "::" + operation + ": " + std::to_string(count) +
                            " " + items + " from " + std::to_string(first) + " run outside " +
                            std::to_string(lowest) + " .. " + std::to_string(highest));
  }
}

}  // namespace rectmesh::detail
