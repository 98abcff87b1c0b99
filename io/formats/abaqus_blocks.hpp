#pragma once

#include <cstddef>
#include <cstdint>

#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>

// The Abaqus file a block at a time: the plan writeAbaqus writes, and the items it is made of,
// which also let a block of a mesh too large to write be looked at alone. Private to the writer
// and its tests.

namespace rectmesh::io::abaqus {

/// Abaqus reads at most 16 entries on a data line of a set.
inline constexpr std::uint64_t setEntriesPerLine = 16;

/// The node lines "k, x, y" (of a box "k, x, y, z") of nodes first + 1 .. first + count.
void putNodes(const MeshSource& source, std::uint64_t first, std::uint64_t count, BlockBuffer& out);

/// The element lines "k, a, b, c, d" (of a box eight corners) of elements first + 1 .. first +
/// count.
void putElements(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                 BlockBuffer& out);

/// Entries first .. first + count - 1 of side's node set, setEntriesPerLine a line.
void putSideNodes(const MeshSource& source, std::size_t side, std::uint64_t first,
                  std::uint64_t count, BlockBuffer& out);

/// Entries first .. first + count - 1 of the set of the elements along side, setEntriesPerLine
/// a line.
void putSideElements(const MeshSource& source, std::size_t side, std::uint64_t first,
                     std::uint64_t count, BlockBuffer& out);

/// The whole file as blocks; throws std::invalid_argument when source has elements but no sides.
[[nodiscard]] BlockPlan plan(const MeshSource& source);

}  // namespace rectmesh::io::abaqus
