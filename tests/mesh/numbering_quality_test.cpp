
/*
 * Compares bandwidth() and profile() of quadrilateral meshes with answers worked out
 * independently. Meshes are built through a table of rule factories, two from the library and one
 * defined here, so the figures are also tested on a numbering that is neither of the library's
 * own. Small meshes are checked against a full node coupling matrix, larger ones against closed
 * formulas. The last tests cover meshes without elements and a node number outside the mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::test {
namespace {

// Numbers node columns from the right, each from the top: a sound rule of neither library kind.
class RightToLeftDown final : public Numerator {
 public:
  // Both sizes are needed: columnCount locates an element and the distance from the right,
  // rowCount gives the length of a node column.
  RightToLeftDown(std::int32_t rows, std::int32_t columns) : rowCount(rows), columnCount(columns) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    // Elements are 1-based and run along rows, so with 3 columns element 4 is at row 1, column 0.
    const std::int32_t row = (elementNumber - 1) / columnCount;
    const std::int32_t column = (elementNumber - 1) % columnCount;
    out[0] = node(column, row);
    out[1] = node(column + 1, row);
    out[2] = node(column + 1, row + 1);
    out[3] = node(column, row + 1);
  }

 private:
  [[nodiscard]] NodeNumber node(std::int32_t x, std::int32_t y) const {
    // To the right of x lie columnCount - x full columns of rowCount + 1 nodes. With 2 rows and 3
    // columns the top right node (3, 2) gets 1 and the bottom left node (0, 0) gets 3 * 3 + 2 + 1
    // = 12, the node count.
    return (columnCount - x) * (rowCount + 1) + (rowCount - y) + 1;
  }
  std::int32_t rowCount;
  std::int32_t columnCount;
};

using RuleFactory = std::function<std::unique_ptr<Numerator>(std::int32_t, std::int32_t)>;

const std::vector<RuleFactory>& rules() {
  // The order matters: the closed-form test takes index 0 as the row rule and index 1 as the
  // column rule, so further rules belong at the end.
  static const std::vector<RuleFactory> all{
      [](std::int32_t /*rows*/, std::int32_t columns) {
        return std::make_unique<ConcreteNumerator>(columns);
      },
      [](std::int32_t rows, std::int32_t columns) {
        return std::make_unique<ColumnNumerator>(rows, columns);
      },
      [](std::int32_t rows, std::int32_t columns) {
        return std::make_unique<RightToLeftDown>(rows, columns);
      }};
  return all;
}

ElementMesh<QuadCell> numbered(std::int32_t rows, std::int32_t columns, const RuleFactory& rule) {
  ElementMesh<QuadCell> mesh(rows, columns, rule(rows, columns));
  mesh.generate();
  return mesh;
}

// Both figures read off the assembled coupling matrix itself.
struct Figures {
  std::int64_t bandwidth = 0;
  std::int64_t profile = 0;
};

Figures bruteForce(const ElementMesh<QuadCell>& mesh) {
  const auto nodes = static_cast<std::size_t>(mesh.nodeCount());
  std::vector<std::vector<bool>> coupled(nodes, std::vector<bool>(nodes, false));
  for (std::size_t i = 0; i < nodes; ++i) {
    // Each node couples with itself, so the search for the first entry in row i stops at i or
    // earlier and i - first cannot wrap below zero.
    coupled[i][i] = true;
  }
  for (const QuadCell& cell : mesh.elements()) {
    for (const NodeNumber a : cell.nodes) {
      for (const NodeNumber b : cell.nodes) {
        // Both (a, b) and (b, a) are visited, which keeps the matrix symmetric. Nodes are 1-based,
        // and at() throws for a number outside the matrix.
        coupled.at(static_cast<std::size_t>(a) - 1).at(static_cast<std::size_t>(b) - 1) = true;
      }
    }
  }
  Figures figures;
  for (std::size_t i = 0; i < nodes; ++i) {
    const auto first = static_cast<std::size_t>(
        std::find(coupled[i].begin(), coupled[i].end(), true) - coupled[i].begin());
    figures.profile += static_cast<std::int64_t>(i - first);
    for (std::size_t j = 0; j < nodes; ++j) {
      if (coupled[i][j]) {
        // Entries left of the diagonal give negative distances and never win; symmetry makes the
        // right half enough. One single cell couples all 4 nodes: bandwidth 3, profile 0 + 1 + 2 +
        // 3 = 6.
        figures.bandwidth = std::max(figures.bandwidth,
                                     static_cast<std::int64_t>(j) - static_cast<std::int64_t>(i));
      }
    }
  }
  return figures;
}

TEST(NumberingQuality, MatchTheCouplingMatrixOfEverySmallMesh) {
  for (std::size_t rule = 0; rule < rules().size(); ++rule) {
    for (std::int32_t rows = 1; rows <= 5; ++rows) {
      for (std::int32_t columns = 1; columns <= 5; ++columns) {
        const ElementMesh<QuadCell> mesh = numbered(rows, columns, rules()[rule]);
        const Figures expected = bruteForce(mesh);
        EXPECT_EQ(bandwidth(mesh), expected.bandwidth)
            << "rule " << rule << ", " << rows << " x " << columns;
        EXPECT_EQ(profile(mesh), expected.profile)
            << "rule " << rule << ", " << rows << " x " << columns;
      }
    }
  }
}

// Row rule: the first node row adds 1 per node but its first, every later row adds
// columns + 1 at its first node and columns + 2 at the others; the column rule is the same
// with rows and columns exchanged.
std::int64_t rowRuleProfile(std::int64_t rows, std::int64_t columns) {
  // For 2 rows and 3 columns: 3 + 2 * (4 + 3 * 5) = 41.
  return columns + rows * ((columns + 1) + columns * (columns + 2));
}

TEST(NumberingQuality, FollowTheClosedFormsOfBothRules) {
  // The formulas reach sizes the matrix cannot handle cheaply: 300 x 200 has 60501 nodes, so over
  // 3.6 billion matrix entries.
  for (const auto& [rows, columns] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {1, 1}, {2, 3}, {3, 2}, {1, 40}, {40, 1}, {17, 23}, {300, 200}}) {
    const ElementMesh<QuadCell> byRows = numbered(rows, columns, rules()[0]);
    const ElementMesh<QuadCell> byColumns = numbered(rows, columns, rules()[1]);
    EXPECT_EQ(bandwidth(byRows), columns + 2) << rows << " x " << columns;
    EXPECT_EQ(bandwidth(byColumns), rows + 2) << rows << " x " << columns;
    EXPECT_EQ(profile(byRows), rowRuleProfile(rows, columns)) << rows << " x " << columns;
    EXPECT_EQ(profile(byColumns), rowRuleProfile(columns, rows)) << rows << " x " << columns;
  }
}

TEST(NumberingQuality, AMeshWithoutElementsHasNoBand) {
  EXPECT_EQ(bandwidth(ElementMesh<QuadCell>(0, 5)), 0);
  EXPECT_EQ(profile(ElementMesh<QuadCell>(4, 0)), 0);
}

TEST(NumberingQuality, TheProfileRefusesNodesOutsideTheMesh) {
  ElementMesh<QuadCell> mesh(2, 2);
  mesh.generate();
  // A 2 x 2 mesh has 9 nodes, so 0 and 10 are the nearest numbers outside on either side.
  for (const NodeNumber wrong : {0, -3, 10}) {
    // at() counts from 0, so index 2 is the element 3 of the message. Each pass overwrites the
    // same corner, leaving one wrong node at a time.
    mesh.at(2).nodes[1] = wrong;
    try {
      static_cast<void>(profile(mesh));
      ADD_FAILURE() << "no exception for node " << wrong;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what())
                    .find("element 3 has node " + std::to_string(wrong) + ", outside 1 .. 9"),
                std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace rectmesh::test
