#pragma once

// A StructuredGrid and the stored mesh of the same grid, so that the writers' output through a
// StructuredSource<2> can be held against their output through a MeshDataSource.

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::testing {

/// grid materialized: its mesh of QuadCell, the positions of its geometry and its sides.
struct MaterializedGrid {
  ElementMesh<QuadCell> mesh;
  std::vector<Point> positions;
  BoundarySets boundary;

  explicit MaterializedGrid(const StructuredGrid& grid)
      : mesh(grid.mesh<QuadCell>()),
        positions(nodePositions(mesh, grid.geometry())),
        boundary(boundarySets(mesh)) {}

  [[nodiscard]] io::MeshData<2> data() const { return io::meshData(mesh, positions, &boundary); }
};

/// A sink-based writer: writeAbaqus, writeSvg.
using SinkWriter = void (*)(io::BlockSink&, const io::MeshSource&, const io::WriteOptions&,
                            io::FilePart);

/// What write puts out for source on threads threads.
inline std::string textOf(SinkWriter write, const io::MeshSource& source, unsigned threads = 1) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::WriteOptions options;
  options.threads = threads;
  write(sink, source, options, {});
  return std::move(out).str();
}

}  // namespace rectmesh::testing
