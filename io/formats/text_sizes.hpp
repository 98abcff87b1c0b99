#pragma once

// Internal to the library (not installed): what the writers' text takes, summed over the numbers
// and lines of a described source (its StructuredLayout) instead of formatted.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/sources/structured_layout.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io::detail {

/// The numbers lattice holds.
[[nodiscard]] std::uint64_t numbersIn(const NumberLattice& lattice) noexcept;

/// The decimal digits of every number of lattice, summed, each number counted once: in time of
/// the axes times the digits of its largest number.
[[nodiscard]] std::uint64_t digitsOf(const NumberLattice& lattice) noexcept;

/// The digits of the count numbers from, from + step, ..., summed.
[[nodiscard]] std::uint64_t digitsOfRun(std::uint64_t from, std::uint64_t count,
                                        std::uint64_t step = 1) noexcept;

/// The bytes putPointLines writes in form for all of source's nodes; nothing without a layout.
[[nodiscard]] std::optional<std::uint64_t> pointLinesBytes(const MeshSource& source,
                                                           const PointLine& form);

/// The digits of each corner's node number less less, over every corner of every element.
[[nodiscard]] std::optional<std::uint64_t> cornerDigits(const MeshSource& source,
                                                        GlobalNumber less);

/// The digits of the numbers a file gives source's nodes (nodes) or elements (not nodes): their
/// own 1 .. count, or a piece's in the whole.
[[nodiscard]] std::optional<std::uint64_t> fileNumberDigits(const MeshSource& source, bool nodes);

/// The digits of side's nodes, of the elements along it, and of its faces' corners.
[[nodiscard]] std::optional<std::uint64_t> sideNodeDigits(const MeshSource& source,
                                                          std::size_t side);
[[nodiscard]] std::optional<std::uint64_t> sideElementDigits(const MeshSource& source,
                                                             std::size_t side);
[[nodiscard]] std::optional<std::uint64_t> sideCornerDigits(const MeshSource& source,
                                                            std::size_t side);

/// bytes and more as an exact size; nothing without bytes.
[[nodiscard]] inline std::optional<FileSize> exactly(std::optional<std::uint64_t> bytes,
                                                     std::uint64_t more = 0) {
  if (!bytes) {
    return std::nullopt;
  }
  return FileSize{*bytes + more, true};
}

}  // namespace rectmesh::io::detail
