#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <rectmesh/elements/hex_cell.hpp>
#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_data.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::testing {

/// A box as a caller holds it: its cells in element order and its nodes' positions, owned.
struct StoredBox {
  std::int32_t layers = 0;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::vector<HexCell> cells;
  std::vector<Point3> positions;

  [[nodiscard]] io::MeshData<3> data() const { return {{columns, rows, layers}, cells, positions}; }
};

/// box materialized: StructuredBox::hexahedra() and its nodes' positions.
[[nodiscard]] StoredBox storedBox(const StructuredBox& box);

/// box materialized with its nodes renumbered: node k + 1 of the box becomes numbers[k].
[[nodiscard]] StoredBox renumberedBox(const StructuredBox& box,
                                      std::span<const NodeNumber> numbers);

/// 1 .. count in an order of no pattern, the same on every run and with every compiler.
[[nodiscard]] std::vector<NodeNumber> shuffledNumbers(std::int64_t count);

}  // namespace rectmesh::testing
