#pragma once

#include <ostream>
#include <span>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/box_mesh_data.hpp>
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
  /// The mesh's sides (as boundarySets gives them); may be null for the formats whose files hold
  /// no sides (see holdsSides).
  const BoundarySets* boundary = nullptr;
};

/// How a file is written.
struct WriteOptions {
  /// VTU: the arrays as raw appended binary; legacy VTK: binary data (big-endian); Gmsh MSH
  /// 4.1: the binary file (little-endian); instead of ASCII. The other formats (MSH 2.2 among
  /// them) are ASCII only.
  bool binary = false;
  /// Told how far the writer has got, counted in the values of nodes and elements it has written.
  Progress progress;
  /// Threads that format the file, block by block; the file is the same byte for byte whatever
  /// their number. 0 counts as 1.
  unsigned threads = 1;
};

/// Throws std::invalid_argument, saying what is wrong and where, unless data fits together well
/// enough for any writer to write it in format without reading outside it:
/// - a position for every node, each finite (no NaN or infinity);
/// - every element's node numbers in 1 .. nodeCount, none listed twice in one element;
/// - boundary sets unless the format holds no sides, and when given, exactly the mesh's sides:
///   the outer edges of its border elements in boundarySets' order, and their ends as nodes;
///   and then the elements in element order, so that those are the mesh's outer edges: element
///   (i, j) has its corners at the grid points (i, j) .. (i + 1, j + 1), sharing them with its
///   neighbours, one node at each grid point and each node at one (else refused naming the
///   element and the one it disagrees with).
/// It reads each element and each position once, with sides once more and the border elements
/// beyond that, holding a node number a node and a bit a node while it checks the order.
void checkMeshData(const MeshData& data, Format format);

/// Writes data in format to out, streaming; throws std::invalid_argument as checkMeshData does
/// before writing anything (each format's writer alone does too), and std::runtime_error naming the
/// format when the stream fails at any point (checked at least after the final flush).
void writeMesh(std::ostream& out, Format format, const MeshData& data,
               const WriteOptions& options = {});

/// Writes a stored box of hexahedra in format to out, streaming: the same bytes as the
/// StructuredBox it may have been materialized from, through StructuredSource. Throws
/// std::invalid_argument as checkBoxMeshData does before writing anything, and
/// std::runtime_error naming the format when the stream fails.
void writeMesh(std::ostream& out, Format format, const BoxMeshData& data,
               const WriteOptions& options = {});

class MeshSource;

/// Writes source in format to sink, a block at a time on options.threads threads; throws
/// std::length_error, writing nothing, for a mesh beyond the format's limits (formatLimits), and
/// what sink throws when it fails. The file is the same byte for byte as writeMesh's above for
/// the same mesh, whatever the source and the number of threads. A stored box goes through
/// BoxMeshDataSource.
void writeMesh(BlockSink& sink, Format format, const MeshSource& source,
               const WriteOptions& options = {});

}  // namespace rectmesh::io
