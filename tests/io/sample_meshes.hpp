#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh::testing {

/// A numbered mesh with its positions and sides, owned together so that its MeshData stays valid.
struct SampleMesh {
  ElementMesh<QuadCell> mesh;
  std::vector<Point> positions;
  BoundarySets boundary;

  [[nodiscard]] io::MeshData<2> data() const { return io::meshData(mesh, positions, &boundary); }
};

/// The meshes the writers are proven on: shapes, rules and geometries that differ in what a
/// writer could get wrong (one element, one column, a graded box, the column rule, both choices
/// of the narrowest rule, a mesh too fine for labels, a strip of 200 cells).
[[nodiscard]] std::span<const std::string_view> sampleMeshNames() noexcept;

/// The sample mesh named name, or "empty": no elements, which not every reader takes and so is no
/// sample; throws std::invalid_argument for another name.
[[nodiscard]] SampleMesh makeSampleMesh(std::string_view name);

/// side × side elements over the unit square under the row rule: files larger than the
/// writers' blocks.
[[nodiscard]] SampleMesh makeSquareMesh(std::int32_t side);

}  // namespace rectmesh::testing
