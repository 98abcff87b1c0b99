#pragma once

// Internal to the library (not installed): the arrays of a VTU file a block at a time, so that a
// test can format the blocks of a mesh far too large to write.

#include <cstdint>

#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>

namespace rectmesh::io::detail {

/// The arrays of a VTU file, in the order the file's XML names them; Ghost (vtkGhostType, UInt8)
/// only of a source that marks ghosts (MeshSource::hasGhostElements).
enum class VtuArray : std::uint8_t { Node, Element, Ghost, Points, Connectivity, Offsets, Types };

/// Appends tuples first .. first + count - 1 (from 0, within the array's count) of array of
/// source's file, as text lines or, with binary, as the appended data's little-endian records
/// (without the size header).
void formatVtuValues(const MeshSource& source, VtuArray array, bool binary, std::uint64_t first,
                     std::uint64_t count, BlockBuffer& out);

}  // namespace rectmesh::io::detail
