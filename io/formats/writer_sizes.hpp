#pragma once

// Internal to the library (not installed): each writer's size of the file it would write, from
// its own plan of the file (fileSize).

#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io::detail {

[[nodiscard]] FileSize vtuSize(const MeshSource& source, bool binary);
[[nodiscard]] FileSize legacyVtkSize(const MeshSource& source, bool binary);
[[nodiscard]] FileSize gmshSize(const MeshSource& source, bool binary);
[[nodiscard]] FileSize gmsh2Size(const MeshSource& source);
[[nodiscard]] FileSize abaqusSize(const MeshSource& source);
[[nodiscard]] FileSize svgSize(const MeshSource& source);

}  // namespace rectmesh::io::detail
