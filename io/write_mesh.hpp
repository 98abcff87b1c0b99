#pragma once

#include <ostream>
#include <span>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/progress.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/connectivity_view.hpp>

namespace rectmesh::io {

/// What every writer writes: a numbered mesh, where its nodes are and its sides. It refers to all
/// three, which must outlive it.
struct MeshData {
  ConnectivityView mesh;
  /// Node k at positions[k - 1] (as nodePositions gives them).
  std::span<const Point> positions;
  /// The mesh's sides (as boundarySets gives them); not null.
  const BoundarySets* boundary = nullptr;
};

/// How a file is written.
struct WriteOptions {
  /// VTU only: the arrays as raw appended binary instead of ASCII.
  bool binary = false;
  /// Told how far the writer has got, counted in the values of nodes and elements it has written.
  Progress progress;
};

/// Throws std::invalid_argument unless data is whole: a boundary, and a position for every node.
void checkMeshData(const MeshData& data);

/// Writes data in format to out, streaming; throws std::invalid_argument as checkMeshData does
/// before writing anything, and std::runtime_error naming the format when the stream fails at any
/// point (checked at least after the final flush).
void writeMesh(std::ostream& out, Format format, const MeshData& data,
               const WriteOptions& options = {});

}  // namespace rectmesh::io
