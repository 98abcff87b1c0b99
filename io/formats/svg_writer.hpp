#pragma once

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes source as an SVG picture, with element and node numbers while they stay legible: a mesh
/// of quadrilaterals y upwards, a box of hexahedra in oblique projection, its front, top and right
/// faces (docs/formats.md). Lays the picture out in passes over the source's blocks (a grid's
/// lines alone for its frame, a box's outline from its corners) and keeps only the numbered nodes,
/// which the canvas bounds. Throws std::length_error, writing nothing, for more than 4096 cells
/// along an axis (formatLimits), std::invalid_argument for a box without its sides, and what sink
/// throws when it fails.
void writeSvg(BlockSink& sink, const MeshSource& source, const WriteOptions& options = {},
              FilePart part = {});

}  // namespace rectmesh::io
