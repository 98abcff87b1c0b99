#pragma once

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes source as Abaqus input (.inp): nodes, CPS4 (or, of a box, C3D8) elements, the element
/// set domain, and per side (bottom, right, top, left, and of a box back, front) a node set of its
/// name, an element set NAME_elements of the elements along it and an element-based surface NAME
/// over their faces there, labelled as SideFace::elementFace says (of a quadrilateral S1 to S4,
/// S1 for corners 1-2 .. S4 for 4-1; of a hexahedron S1 to S6). Set data lines hold at most 16
/// entries. Throws std::length_error, writing nothing, for a mesh
/// beyond the nine digits of Abaqus labels (formatLimits), std::invalid_argument for a mesh with
/// elements but no sides, and what sink throws when it fails.
void writeAbaqus(BlockSink& sink, const MeshSource& source, const WriteOptions& options = {},
                 FilePart part = {});

}  // namespace rectmesh::io
