#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::testing {

/// The materialized mesh of a StructuredGrid, with its positions and sides, owned together: what a
/// writer reads through MeshDataSource and must write as it writes the grid itself.
struct StoredGrid {
  explicit StoredGrid(const StructuredGrid& grid)
      : mesh(grid.mesh<QuadCell>()),
        positions(nodePositions(mesh, grid.geometry())),
        boundary(boundarySets(mesh)) {}

  [[nodiscard]] io::MeshData<2> data() const { return io::meshData(mesh, positions, &boundary); }

  ElementMesh<QuadCell> mesh;
  std::vector<Point> positions;
  BoundarySets boundary;
};

/// The bytes write(sink) gives a sink, as one string.
template <typename Write>
[[nodiscard]] std::string bytesWritten(Write write) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  write(sink);
  return std::move(out).str();
}

}  // namespace rectmesh::testing
