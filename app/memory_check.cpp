/*
 * Works out the bytes a rows x columns mesh takes and, separately, the bytes a meminfo text
 * reports as free, as 64-bit counts that can be compared.
 */
#include "memory_check.hpp"

#include <string>

#include <rectmesh/elements/quad_cell.hpp>

namespace rectmesh::grid {

namespace {

constexpr std::int64_t bytesPerElement = static_cast<std::int64_t>(sizeof(QuadCell));
constexpr std::int64_t bytesPerNode = 32;

}  // namespace

std::int64_t meshBytes(std::int32_t rows, std::int32_t columns) noexcept {
  // Widened before multiplying: 50000 x 50000 is 2500000000, too large for 32 bits.
  const std::int64_t elements = std::int64_t{rows} * columns;
  const std::int64_t nodes = (std::int64_t{rows} + 1) * (std::int64_t{columns} + 1);
  return elements * bytesPerElement + nodes * bytesPerNode;
}

std::optional<std::int64_t> availableBytes(std::istream& meminfo) {
  std::string key;
  std::int64_t kibibytes = 0;
  std::string unit;
  std::int64_t total = 0;
  int found = 0;
  while (meminfo >> key >> kibibytes) {
    // Eats the unit and line end, so lines without a unit also parse.
    std::getline(meminfo, unit);
    if (key == "MemAvailable:" || key == "SwapFree:") {
      total += kibibytes * 1024;
      ++found;
    }
  }
  return found == 2 ? std::optional<std::int64_t>(total) : std::nullopt;
}

}  // namespace rectmesh::grid
