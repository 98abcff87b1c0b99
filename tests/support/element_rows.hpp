#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>

namespace rectmesh::test {

/// The nodes of elements first .. first + rows.size() - 1 of source (a StructuredMesh or a
/// MeshSource, which give them flat) into rows, an array of a cell's nodes each.
template <typename Source, typename Rows>
void elementRows(const Source& source, GlobalNumber first, Rows&& rows) {
  constexpr std::size_t nodes = std::tuple_size_v<typename std::remove_cvref_t<Rows>::value_type>;
  std::vector<GlobalNumber> flat(std::size(rows) * nodes);
  source.elementNodes(first, flat);
  std::size_t at = 0;
  for (auto& row : rows) {
    std::copy_n(flat.begin() + static_cast<std::ptrdiff_t>(at), nodes, row.begin());
    at += nodes;
  }
}

/// Every block of every length from every first element of source against expected, the nodes of
/// element 1, 2, ... in turn: blocks that cross rows and layers and blocks that do not.
template <typename Source, typename Row>
void expectEveryElementBlock(const Source& source, const std::vector<Row>& expected) {
  const auto elements = static_cast<std::int64_t>(expected.size());
  for (std::int64_t first = 1; first <= elements; ++first) {
    for (std::int64_t length = 1; first + length - 1 <= elements; ++length) {
      std::vector<Row> block(static_cast<std::size_t>(length));
      elementRows(source, first, block);
      for (std::int64_t offset = 0; offset < length; ++offset) {
        ASSERT_EQ(block[static_cast<std::size_t>(offset)],
                  expected[static_cast<std::size_t>(first + offset - 1)])
            << "element " << first + offset << " of the block from " << first << " of " << length;
      }
    }
  }
}

/// The positions (x, y) of nodes first .. first + out.size() - 1 of a source of the plane, which
/// gives them with z = 0.
template <typename Source, typename Points>
void planePositions(const Source& source, GlobalNumber first, Points&& out) {
  std::vector<Point3> positions(std::size(out));
  source.nodePositions(first, positions);
  std::size_t k = 0;
  for (Point& point : out) {
    point = {positions[k].x, positions[k].y};
    ++k;
  }
}

}  // namespace rectmesh::test
