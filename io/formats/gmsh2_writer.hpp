#pragma once

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes source as Gmsh MSH 2.2 ASCII (.msh), the older version that many solvers and converters
/// read only: the same physical groups and elementary tags as writeGmsh (the sides 1 to 4 or 1 to
/// 6, domain 5 or 7), each element carrying its physical tag, then its elementary tag. ASCII
/// whatever options.binary says. Throws std::length_error, writing nothing, for a mesh whose tags
/// pass 32 bits (formatLimits), and what sink throws when it fails.
void writeGmsh2(BlockSink& sink, const MeshSource& source, const WriteOptions& options = {},
                FilePart part = {});

}  // namespace rectmesh::io
