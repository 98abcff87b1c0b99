// The Abaqus writer's sets and surfaces, read back line by line: what each set holds, the 16
// entries a data line may carry, and the surfaces over the elements along each side.

#include <rectmesh/io/formats/abaqus_writer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

#include "sample_meshes.hpp"

namespace {

using rectmesh::NodeNumber;
using rectmesh::testing::SampleMesh;

// A keyword line and the data lines under it.
struct Block {
  std::string keyword;
  std::vector<std::string> lines;
};

std::vector<Block> blocksOf(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("*")) {
      blocks.push_back({line, {}});
    } else if (!blocks.empty()) {
      blocks.back().lines.push_back(line);
    }
  }
  return blocks;
}

std::vector<std::int32_t> numbersOn(const std::string& line) {
  std::vector<std::int32_t> numbers;
  std::istringstream in(line);
  for (std::string entry; std::getline(in, entry, ',');) {
    numbers.push_back(std::stoi(entry));
  }
  return numbers;
}

// Every node and element set by its keyword line, with its entries in order; fails the test for
// a data line of more than 16 entries, or one of fewer before the last.
std::map<std::string, std::vector<std::int32_t>> setsOf(const std::string& text) {
  std::map<std::string, std::vector<std::int32_t>> sets;
  for (const Block& block : blocksOf(text)) {
    if (!block.keyword.starts_with("*Nset") && !block.keyword.starts_with("*Elset")) {
      continue;
    }
    std::vector<std::int32_t>& entries = sets[block.keyword];
    for (std::size_t k = 0; k < block.lines.size(); ++k) {
      const std::vector<std::int32_t> numbers = numbersOn(block.lines[k]);
      EXPECT_LE(numbers.size(), 16U) << block.keyword << " line " << k + 1;
      if (k + 1 < block.lines.size()) {
        EXPECT_EQ(numbers.size(), 16U) << block.keyword << " line " << k + 1;
      }
      entries.insert(entries.end(), numbers.begin(), numbers.end());
    }
  }
  return sets;
}

// Each surface by its keyword line, with its data lines.
std::map<std::string, std::vector<std::string>> surfacesOf(const std::string& text) {
  std::map<std::string, std::vector<std::string>> surfaces;
  for (const Block& block : blocksOf(text)) {
    if (block.keyword.starts_with("*Surface")) {
      surfaces[block.keyword] = block.lines;
    }
  }
  return surfaces;
}

std::string written(const rectmesh::io::MeshData<2>& data) {
  std::ostringstream out;
  rectmesh::io::writeMesh(out, rectmesh::io::Format::Inp, data);
  return std::move(out).str();
}

std::vector<std::int32_t> oneTo(std::int32_t count) {
  std::vector<std::int32_t> numbers(static_cast<std::size_t>(count));
  std::iota(numbers.begin(), numbers.end(), 1);
  return numbers;
}

SampleMesh oneRow(std::int32_t columns) {
  rectmesh::ElementMesh<rectmesh::QuadCell> mesh(
      1, columns, std::make_unique<rectmesh::ConcreteNumerator>(columns));
  mesh.generate();
  std::vector<rectmesh::Point> positions =
      rectmesh::nodePositions(mesh, rectmesh::GridGeometry::uniform(1, columns, rectmesh::Box{}));
  rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  return {std::move(mesh), std::move(positions), std::move(boundary)};
}

// One row of columns elements: the bottom's node set holds columns + 1 entries, its element set
// columns, so that together they reach 16, 17 and 33 entries, a line's worth and one or two more.
class SetLines : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(SetLines, CarryAtMostSixteenEntriesAndLoseNone) {
  const std::int32_t columns = GetParam();
  const SampleMesh sample = oneRow(columns);
  const auto sets = setsOf(written(sample.data()));
  const std::vector<NodeNumber>& bottomNodes = sample.boundary[rectmesh::Side::Bottom].nodes;
  EXPECT_EQ(sets.at("*Nset, nset=bottom"), bottomNodes);
  EXPECT_EQ(sets.at("*Elset, elset=bottom_elements"), oneTo(columns));
  std::vector<std::int32_t> backwards = oneTo(columns);
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(sets.at("*Elset, elset=top_elements"), backwards);
  EXPECT_EQ(sets.at("*Elset, elset=right_elements"), std::vector<std::int32_t>{columns});
  EXPECT_EQ(sets.at("*Elset, elset=left_elements"), std::vector<std::int32_t>{1});
}

INSTANTIATE_TEST_SUITE_P(AroundALine, SetLines, ::testing::Values(15, 16, 17, 32, 33));

TEST(AbaqusSurfaces, NameEachSidesElementSetAndItsFaceThere) {
  const SampleMesh sample = rectmesh::testing::makeSampleMesh("wide-columns");
  const std::string text = written(sample.data());
  const std::map<std::string, std::vector<std::string>> expected{
      {"*Surface, type=ELEMENT, name=bottom", {"bottom_elements, S1"}},
      {"*Surface, type=ELEMENT, name=right", {"right_elements, S2"}},
      {"*Surface, type=ELEMENT, name=top", {"top_elements, S3"}},
      {"*Surface, type=ELEMENT, name=left", {"left_elements, S4"}}};
  EXPECT_EQ(surfacesOf(text), expected);
  const auto sets = setsOf(text);
  EXPECT_EQ(sets.at("*Elset, elset=right_elements"), (std::vector<std::int32_t>{7, 14}));
  EXPECT_EQ(sets.at("*Elset, elset=left_elements"), (std::vector<std::int32_t>{8, 1}));
}

// 7 8 9
// 4 5 6     elements 1: 1 2 5 4, 2: 2 3 6 5, 3: 4 5 8 7, 4: 5 6 9 8
// 1 2 3
TEST(AbaqusSurfaces, RefuseASideThatTurnsACornerBeforeWriting) {
  rectmesh::ElementMesh<rectmesh::QuadCell> mesh(2, 2,
                                                 std::make_unique<rectmesh::ConcreteNumerator>(2));
  mesh.generate();
  const std::vector<rectmesh::Point> positions =
      rectmesh::nodePositions(mesh, rectmesh::GridGeometry::uniform(2, 2, rectmesh::Box{}));
  rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  // Along element 1's bottom, then up element 2's right: faces of two labels on one side.
  boundary.sides[0] = {{1, 2, 3, 6}, {{1, 2}, {2, 3}, {3, 6}}};
  std::ostringstream out;
  EXPECT_THROW(rectmesh::io::writeMesh(out, rectmesh::io::Format::Inp,
                                       rectmesh::io::meshData(mesh, positions, &boundary)),
               std::invalid_argument);
  EXPECT_TRUE(out.str().empty());
}

TEST(AbaqusSurfaces, RefuseABoundaryThatIsNotTheMeshsBeforeWriting) {
  const SampleMesh sample = rectmesh::testing::makeSampleMesh("2x3");
  rectmesh::BoundarySets boundary = sample.boundary;
  boundary.sides[2].edges.push_back({2, 6});  // between elements 1 and 2
  std::ostringstream out;
  EXPECT_THROW(
      rectmesh::io::writeMesh(out, rectmesh::io::Format::Inp,
                              rectmesh::io::meshData(sample.mesh, sample.positions, &boundary)),
      std::invalid_argument);
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
