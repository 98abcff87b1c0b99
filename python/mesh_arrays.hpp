#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "grid_request.hpp"

namespace rectmesh::python {

/// Storage for an array that is handed on whole: allocated without being initialised, freed by
/// releaseArray; what a capsule owns once numpy holds the array. Storage of a few huge pages or
/// more is aligned to them and asks the system for them, so that the first touch of its memory,
/// which the threads filling it share, takes a fault per huge page rather than per page.
struct ArrayDeleter {
  /// Whether the storage is aligned to huge pages.
  bool huge = false;
  void operator()(void* memory) const noexcept;
};
using ArrayStorage = std::unique_ptr<void, ArrayDeleter>;

/// Frees storage that an ArrayStorage released; huge as its deleter says.
void releaseArray(void* memory, bool huge) noexcept;

/// Every node's position, node k + 1 at values 3k .. 3k + 2 (x, y, z; z = 0 in the plane), filled
/// on up to threads threads, each a contiguous range of the nodes.
[[nodiscard]] ArrayStorage nodePoints(const AnyMesh& mesh, unsigned threads);

/// Every element's nodes from 0, element e + 1's at values n e .. n e + n - 1 (n its cell's
/// nodes, in VTK's order, which is the library's), filled on up to threads threads.
[[nodiscard]] ArrayStorage elementCells(const AnyMesh& mesh, unsigned threads);

/// One side of the mesh: its name and its faces' nodes from 0, a face after the other, each in
/// the order that makes its normal point out of the domain.
struct SideArray {
  std::string_view name;
  std::vector<std::int64_t> faces;
};

/// Every side of the mesh, in the order of Side.
[[nodiscard]] std::vector<SideArray> sideArrays(const AnyMesh& mesh);

/// The nodes, elements and nodes of an element of mesh.
[[nodiscard]] std::int64_t nodeCount(const AnyMesh& mesh);
[[nodiscard]] std::int64_t elementCount(const AnyMesh& mesh);
[[nodiscard]] std::size_t nodesPerElement(const AnyMesh& mesh);

}  // namespace rectmesh::python
