// Meshes of trivially copied cells are numbered a range of elements at a time; what they hold
// must not tell that from numbering one by one.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>
#include "grid_numbering.hpp"
#include "mesh_nodes.hpp"

namespace rectmesh::test {
namespace {

// The row rule, known to the mesh only through numberNodes and Numerator's default for ranges.
class PlainRows final : public Numerator {
 public:
  explicit PlainRows(std::int32_t columns) : rule(columns) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rule.numberNodes(elementNumber, out);
  }

 private:
  ConcreteNumerator rule;
};

// The row rule, recording every range it is asked for.
class RecordingRows final : public Numerator {
 public:
  RecordingRows(std::int32_t columns, std::vector<std::pair<std::int32_t, std::size_t>>& log)
      : rule(columns), ranges(log) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    ranges.emplace_back(elementNumber, 0);
    rule.numberNodes(elementNumber, out);
  }
  void numberElements(std::int32_t firstElement, std::span<NodeArray> out) const override {
    ranges.emplace_back(firstElement, out.size());
    rule.numberElements(firstElement, out);
  }

 private:
  ConcreteNumerator rule;
  std::vector<std::pair<std::int32_t, std::size_t>>& ranges;
};

using RuleFactory = std::function<std::unique_ptr<Numerator>(std::int32_t, std::int32_t)>;

TEST(QuadCellMesh, HoldsWhatTheRuleGivesOneByOne) {
  const std::vector<RuleFactory> rules{[](std::int32_t /*rows*/, std::int32_t columns) {
                                         return std::make_unique<ConcreteNumerator>(columns);
                                       },
                                       [](std::int32_t rows, std::int32_t columns) {
                                         return std::make_unique<ColumnNumerator>(rows, columns);
                                       },
                                       [](std::int32_t /*rows*/, std::int32_t columns) {
                                         return std::make_unique<PlainRows>(columns);
                                       }};
  // Around the range length of 1024: one short range, one exactly, one element over, several.
  for (std::size_t rule = 0; rule < rules.size(); ++rule) {
    for (const auto& [rows, columns] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {1, 1}, {3, 5}, {1, 1024}, {1024, 1}, {1, 1025}, {32, 64}, {33, 64}, {50, 41}}) {
      ElementMesh<QuadCell> mesh(rows, columns, rules[rule](rows, columns));
      mesh.generate();
      const std::vector<NodeArray> generated = nodesOf(mesh);
      EXPECT_EQ(generated, numberGrid(*rules[rule](rows, columns), rows, columns))
          << "rule " << rule << ", " << rows << " x " << columns;
      EXPECT_TRUE(isSoundGridNumbering(generated, rows, columns));
    }
  }
}

TEST(QuadCellMesh, AsksTheRuleForConsecutiveRangesOfAtMost1024Elements) {
  std::vector<std::pair<std::int32_t, std::size_t>> ranges;
  ElementMesh<QuadCell> mesh(3, 1000, std::make_unique<RecordingRows>(1000, ranges));
  mesh.generate();
  EXPECT_EQ(ranges, (std::vector<std::pair<std::int32_t, std::size_t>>{
                        {1, 1024}, {1025, 1024}, {2049, 952}}));
}

TEST(QuadCellMesh, ARefusalLeavesTheElementsBeforeTheRefusedOneNumbered) {
  // A column rule for one row of 1000 on a mesh of two rows: element 1001 is past its end, in
  // the middle of the first range and at the start of a range.
  for (const std::int32_t columns : {1000, 1024}) {
    ElementMesh<QuadCell> mesh(2, columns, std::make_unique<ColumnNumerator>(1, columns));
    EXPECT_THROW(mesh.generate(), std::domain_error);
    const std::vector<NodeArray> held = nodesOf(mesh);
    const std::vector<NodeArray> firstRow = numberGrid(ColumnNumerator(1, columns), 1, columns);
    const auto split = held.begin() + columns;
    EXPECT_EQ(std::vector<NodeArray>(held.begin(), split), firstRow) << columns;
    EXPECT_EQ(std::vector<NodeArray>(split, held.end()),
              std::vector<NodeArray>(static_cast<std::size_t>(columns), NodeArray{}))
        << columns;
  }
}

}  // namespace
}  // namespace rectmesh::test
