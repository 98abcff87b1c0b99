// One soundness check for every numbering rule: the rule alone, and the mesh numbered with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/concrete_numerator.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>
#include "cout_capture.hpp"
#include "grid_numbering.hpp"
#include "mesh_nodes.hpp"

namespace rectmesh::test {
namespace {

// Numbers the nodes column by column, the leftmost column first; elements stay row by row.
class ColumnNumerator final : public Numerator {
 public:
  ColumnNumerator(std::int32_t rowCount, std::int32_t columnCount)
      : rows(rowCount), columns(columnCount) {}

  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    const std::int32_t row = (elementNumber - 1) / columns;
    const std::int32_t column = (elementNumber - 1) % columns;
    out[0] = node(column, row);
    out[1] = node(column + 1, row);
    out[2] = node(column + 1, row + 1);
    out[3] = node(column, row + 1);
  }

 private:
  [[nodiscard]] NodeNumber node(std::int32_t x, std::int32_t y) const {
    return x * (rows + 1) + y + 1;
  }

  std::int32_t rows;
  std::int32_t columns;
};

// The row rule with its output spoilt afterwards, as a broken rule might.
class SpoiltRowNumerator final : public Numerator {
 public:
  using Spoiler = void (*)(NodesOut);
  SpoiltRowNumerator(std::int32_t columnCount, Spoiler spoiler)
      : rowRule(columnCount), spoil(spoiler) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rowRule.numberNodes(elementNumber, out);
    spoil(out);
  }

 private:
  ConcreteNumerator rowRule;
  Spoiler spoil;
};

void clockwise(NodesOut out) { std::swap(out[1], out[3]); }

void fromZero(NodesOut out) {
  for (NodeNumber& node : out) {
    --node;
  }
}

// Forgets that every row of nodes is one longer than its row of elements.
class UnshiftedRowsNumerator final : public Numerator {
 public:
  explicit UnshiftedRowsNumerator(std::int32_t columnCount) : length(columnCount) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    out[0] = elementNumber;
    out[1] = elementNumber + 1;
    out[2] = elementNumber + length + 2;
    out[3] = elementNumber + length + 1;
  }

 private:
  std::int32_t length;
};

using RuleFactory = std::function<std::unique_ptr<Numerator>(std::int32_t, std::int32_t)>;

struct Rule {
  const char* name;
  RuleFactory make;
};

void PrintTo(const Rule& rule, std::ostream* out) { *out << rule.name; }

class SoundRule : public ::testing::TestWithParam<Rule> {};

TEST_P(SoundRule, NumbersEveryGridUpToTwelveByTwelve) {
  for (std::int32_t rows = 1; rows <= 12; ++rows) {
    for (std::int32_t columns = 1; columns <= 12; ++columns) {
      const auto rule = GetParam().make(rows, columns);
      ASSERT_TRUE(isSoundGridNumbering(numberGrid(*rule, rows, columns), rows, columns))
          << rows << " x " << columns;
    }
  }
}

TEST_P(SoundRule, NumbersTheMeshItIsGiven) {
  CoutCapture capture;
  for (const auto& [rows, columns] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {1, 1}, {3, 1}, {2, 3}, {5, 4}, {1, 9}, {20, 30}}) {
    ElementMesh<RectElement> mesh(rows, columns, GetParam().make(rows, columns));
    mesh.generate();
    const std::vector<NodeArray> generated = nodesOf(mesh);
    EXPECT_EQ(generated, numberGrid(*GetParam().make(rows, columns), rows, columns))
        << rows << " x " << columns;
    EXPECT_TRUE(isSoundGridNumbering(generated, rows, columns)) << rows << " x " << columns;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SoundRule,
    ::testing::Values(Rule{"Rows",
                           [](std::int32_t /*rows*/, std::int32_t columns) {
                             return std::make_unique<ConcreteNumerator>(columns);
                           }},
                      Rule{"Columns",
                           [](std::int32_t rows, std::int32_t columns) {
                             return std::make_unique<ColumnNumerator>(rows, columns);
                           }}),
    [](const ::testing::TestParamInfo<Rule>& rule) { return std::string(rule.param.name); });

class BrokenRule : public ::testing::TestWithParam<Rule> {};

TEST_P(BrokenRule, FailsTheCheck) {
  constexpr std::int32_t rows = 3;
  constexpr std::int32_t columns = 4;
  const ::testing::AssertionResult verdict = isSoundGridNumbering(
      numberGrid(*GetParam().make(rows, columns), rows, columns), rows, columns);
  EXPECT_FALSE(verdict);
  EXPECT_STRNE(verdict.message(), "") << "a refusal says why";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenRule,
    ::testing::Values(Rule{"Clockwise",
                           [](std::int32_t /*rows*/, std::int32_t columns) {
                             return std::make_unique<SpoiltRowNumerator>(columns, clockwise);
                           }},
                      Rule{"UnshiftedRows",
                           [](std::int32_t /*rows*/, std::int32_t columns) {
                             return std::make_unique<UnshiftedRowsNumerator>(columns);
                           }},
                      Rule{"OffByOne",
                           [](std::int32_t /*rows*/, std::int32_t columns) {
                             return std::make_unique<SpoiltRowNumerator>(columns, fromZero);
                           }},
                      Rule{"ColumnsOfAnotherShape",
                           [](std::int32_t rows, std::int32_t columns) {
                             return std::make_unique<ColumnNumerator>(rows + 1, columns);
                           }}),
    [](const ::testing::TestParamInfo<Rule>& rule) { return std::string(rule.param.name); });

TEST(ElementMeshRule, ColumnRuleGivesItsOwnNumbers) {
  CoutCapture capture;
  ElementMesh<RectElement> mesh(2, 3, std::make_unique<ColumnNumerator>(2, 3));
  EXPECT_EQ(capture.take(), SizeReport) << "the fill value reports, as with the built-in rule";
  mesh.generate();
  EXPECT_EQ(
      nodesOf(mesh),
      (std::vector<NodeArray>{
          {1, 4, 5, 2}, {4, 7, 8, 5}, {7, 10, 11, 8}, {2, 5, 6, 3}, {5, 8, 9, 6}, {8, 11, 12, 9}}));
}

// Counts its own releases, so ownership by the mesh can be seen.
class TrackedRule final : public Numerator {
 public:
  explicit TrackedRule(int& releaseCount) : releases(releaseCount) {}
  TrackedRule(const TrackedRule&) = delete;
  TrackedRule(TrackedRule&&) = delete;
  TrackedRule& operator=(const TrackedRule&) = delete;
  TrackedRule& operator=(TrackedRule&&) = delete;
  ~TrackedRule() override { ++releases; }
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    ConcreteNumerator(1).numberNodes(elementNumber, out);
  }

 private:
  int& releases;
};

TEST(ElementMeshRule, TheMeshReleasesItsRuleOnceWhenDestroyed) {
  CoutCapture capture;
  int releases = 0;
  {
    ElementMesh<RectElement> mesh(3, 1, std::make_unique<TrackedRule>(releases));
    mesh.generate();
    EXPECT_EQ(releases, 0);
  }
  EXPECT_EQ(releases, 1);
}

TEST(ElementMeshRule, ARefusedMeshStillReleasesTheRuleItWasGiven) {
  CoutCapture capture;
  int releases = 0;
  EXPECT_THROW(ElementMesh<RectElement>(-1, 2, std::make_unique<TrackedRule>(releases)),
               std::invalid_argument);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(capture.take(), "");
}

TEST(ElementMeshRule, ANullRuleIsRefusedBeforeAnythingIsBuilt) {
  CoutCapture capture;
  try {
    const ElementMesh<RectElement> mesh(2, 2, nullptr);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("rule must not be null"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(capture.take(), "") << "no fill value was made";
}

}  // namespace
}  // namespace rectmesh::test
