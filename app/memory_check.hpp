#pragma once

#include <cstdint>
#include <istream>
#include <optional>

namespace rectmesh::grid {

/// Bytes a run holds at its peak for a rows x columns mesh: the cells, then the positions beside
/// the library's per-node working arrays.
[[nodiscard]] std::int64_t meshBytes(std::int32_t rows, std::int32_t columns) noexcept;

/// Memory the kernel can still hand out, available memory and free swap, read from text in the
/// form of /proc/meminfo; nothing when either figure is missing.
[[nodiscard]] std::optional<std::int64_t> availableBytes(std::istream& meminfo);

/// Whether needed bytes fit in what is available; when nothing is known, they are taken to fit.
[[nodiscard]] constexpr bool fitsInMemory(std::int64_t needed,
                                          std::optional<std::int64_t> available) noexcept {
  return !available || needed <= *available;
}

}  // namespace rectmesh::grid
