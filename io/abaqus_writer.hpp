#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as Abaqus input (.inp): nodes, CPS4 elements, the element set domain, and per side
/// (bottom, right, top, left) a node set of its name, an element set NAME_elements of the elements
/// along it and an element-based surface NAME over their faces there (S1 to S4, from which corners
/// of each element's own list lie on the side). When the elements along one side meet it with
/// different faces, each face label also gets its subset NAME_elements_Sk, which the surface names.
/// Set data lines hold at most 16 entries. Throws as writeMesh does, and std::invalid_argument,
/// before writing anything, when an edge of a side is no element's face on the boundary.
void writeAbaqus(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
