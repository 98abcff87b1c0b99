// fileSize against the files themselves: the size found without writing equals the bytes the
// writer writes, for every format and encoding, over grids, boxes, their pieces and stored
// meshes whose numbers and coordinates cross the lengths where a closed form goes wrong.

#include <rectmesh/io/write_mesh.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/sources/structured_layout.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "../../io/formats/text_sizes.hpp"
#include "grid_meshes.hpp"
#include "sample_boxes.hpp"

namespace rectmesh::io {
namespace {

constexpr std::array<Format, 6> formats{Format::Vtu,  Format::Vtk, Format::Msh,
                                        Format::Msh2, Format::Inp, Format::Svg};

std::string written(Format format, const MeshSource& source, bool binary) {
  std::ostringstream out;
  StreamSink sink(out, "test");
  WriteOptions options;
  options.binary = binary;
  writeMesh(sink, format, source, options);
  return std::move(out).str();
}

// The size fileSize gives source in format, both ways, against what the writer writes: exact
// but for SVG, which is at most as large as said and not even twice smaller.
void expectSizeOfFile(Format format, const MeshSource& source, const std::string& what) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(what + " " + std::string(formatName(format)) + (binary ? " binary" : " ascii"));
    WriteOptions options;
    options.binary = binary;
    const FileSize size = fileSize(format, source, options);
    const std::uint64_t bytes = written(format, source, binary).size();
    if (format == Format::Svg) {
      EXPECT_FALSE(size.exact);
      EXPECT_GE(size.bytes, bytes);
      EXPECT_LT(size.bytes, 2 * bytes);
    } else {
      EXPECT_TRUE(size.exact);
      EXPECT_EQ(size.bytes, bytes);
      // A described mesh's size is found from its counts, never by formatting it; a stored
      // mesh's text is counted (its binary arrays are fixed-width).
      if (source.layout()) {
        EXPECT_FALSE(size.counted);
      } else if (!binary || !hasBinaryForm(format)) {
        EXPECT_TRUE(size.counted);
      }
    }
  }
}

// A named grid or box, made on request.
template <std::size_t D>
struct MeshCase {
  std::string_view name;
  std::function<StructuredMesh<D>()> make;
};
using GridCase = MeshCase<2>;
using BoxCase = MeshCase<3>;

template <std::size_t D>
void expectEveryWriterOf(const std::vector<MeshCase<D>>& cases) {
  for (const MeshCase<D>& each : cases) {
    const StructuredMesh<D> mesh = each.make();
    const StructuredSource<D> source(mesh);
    for (const Format format : formats) {
      expectSizeOfFile(format, source, std::string(each.name));
    }
  }
}

// Each piece of each mesh cut into each of counts pieces, where some shape of them fits.
template <std::size_t D>
void expectEveryPieceOf(const std::vector<MeshCase<D>>& cases,
                        std::initializer_list<std::int64_t> counts) {
  for (const MeshCase<D>& each : cases) {
    const StructuredMesh<D> mesh = each.make();
    std::array<std::int64_t, D> cells{};
    for (std::size_t axis = 0; axis < D; ++axis) {
      cells.at(axis) = mesh.cells(axis);
    }
    for (const std::int64_t pieces : counts) {
      if (pieces > mesh.elementCount()) {
        continue;
      }
      try {
        const StructuredPartition<D> partition(cells, pieces);
        for (std::int64_t piece = 0; piece < partition.pieces(); ++piece) {
          const StructuredPiece<D> source(mesh, partition.block(piece));
          expectSizeOfFile(Format::Vtu, source,
                           std::string(each.name) + " piece " + std::to_string(piece) + " of " +
                               std::to_string(pieces));
        }
      } catch (const std::invalid_argument&) {
        // No shape of pieces fits this mesh.
      }
    }
  }
}

AxisLines unit(std::int64_t cells) {
  return AxisLines::uniform(cells, 0.0, static_cast<double>(cells));
}

// Shapes whose node, element and face numbers cross 9/10 and 99/100 (and 999/1000), thin ones,
// both rules, negative and graded coordinates of long digits, explicit lines.
const std::vector<GridCase>& gridCases() {
  static const std::vector<GridCase> cases{
      {"1x1", [] { return StructuredGrid(AxisOrder::Rows, unit(1), unit(1)); }},
      {"1x9 columns", [] { return StructuredGrid(AxisOrder::Columns, unit(9), unit(1)); }},
      {"1x10", [] { return StructuredGrid(AxisOrder::Rows, unit(10), unit(1)); }},
      {"2x2 nine nodes", [] { return StructuredGrid(AxisOrder::Rows, unit(2), unit(2)); }},
      {"9x9 100 nodes", [] { return StructuredGrid(AxisOrder::Rows, unit(9), unit(9)); }},
      {"9x11 99 elements", [] { return StructuredGrid(AxisOrder::Columns, unit(11), unit(9)); }},
      {"10x10 100 elements", [] { return StructuredGrid(AxisOrder::Rows, unit(10), unit(10)); }},
      {"thin 1x200", [] { return StructuredGrid(AxisOrder::Rows, unit(200), unit(1)); }},
      {"thin 300x1 columns", [] { return StructuredGrid(AxisOrder::Columns, unit(1), unit(300)); }},
      {"graded negative",
       [] {
         return StructuredGrid(AxisOrder::Rows, AxisLines::graded(13, -7.5, 2.0, 1.3),
                               AxisLines::graded(8, -0.1, 0.7, 0.85));
       }},
      {"graded columns",
       [] {
         return StructuredGrid(AxisOrder::Columns, AxisLines::graded(31, 0.0, 1.0, 1.07),
                               AxisLines::uniform(12, -3.0, -1.0));
       }},
      {"explicit",
       [] {
         return StructuredGrid(AxisOrder::Rows,
                               AxisLines::explicitLines({-100.0, -9.5, 0.0, 1e-7, 0.25, 12345.5}),
                               AxisLines::explicitLines({-1e9, 3.0, 1e21}));
       }},
      {"fine 40x60",
       [] {
         return StructuredGrid(AxisOrder::Rows, AxisLines::uniform(60, 0, 3),
                               AxisLines::uniform(40, 0, 2));
       }},
      {"blocks 70x90", [] { return StructuredGrid(AxisOrder::Columns, unit(90), unit(70)); }},
  };
  return cases;
}

TEST(FileSize, OfAGridIsWhatEveryWriterWrites) { expectEveryWriterOf(gridCases()); }

TEST(FileSize, OfAStoredMeshIsWhatEveryWriterWrites) {
  for (const GridCase& each : gridCases()) {
    const StructuredGrid grid = each.make();
    if (grid.rows() > 100 || grid.columns() > 100) {
      continue;
    }
    const testing::MaterializedGrid stored(grid);
    for (const Format format : formats) {
      const MeshDataSource source(stored.data(), format);
      expectSizeOfFile(format, source, std::string(each.name) + " stored");
    }
  }
}

TEST(FileSize, OfEachPieceOfAGridIsWhatItsFileTakes) {
  expectEveryPieceOf(gridCases(), {1, 2, 3, 4, 6});
}

// The sample boxes, and boxes whose numbers cross 99/100 and 999/1000 in each axis order, with
// negative coordinates.
std::vector<BoxCase> boxCases() {
  std::vector<BoxCase> cases;
  for (const std::string_view name : testing::sampleBoxNames()) {
    cases.push_back({name, [name] { return testing::makeSampleBox(name); }});
  }
  for (const std::string_view order : {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"}) {
    cases.push_back({order, [order] {
                       return StructuredBox(*axisOrderFromName(order, 3),
                                            AxisLines::uniform(9, -4.5, 0.0),
                                            AxisLines::graded(4, -1.0, 1.0, 1.2),
                                            AxisLines::uniform(11, -10.0, 1.0));
                     }});
  }
  cases.push_back({"1x1x1 negative", [] {
                     return StructuredBox(AxisOrder::Xyz, AxisLines::uniform(1, -2.0, -1.0),
                                          AxisLines::uniform(1, -1e-3, 0.0),
                                          AxisLines::uniform(1, 0.5, 1.5));
                   }});
  cases.push_back({"9x9x9 1000 nodes",
                   [] { return StructuredBox(AxisOrder::Zyx, unit(9), unit(9), unit(9)); }});
  return cases;
}

TEST(FileSize, OfABoxIsWhatEveryWriterWrites) { expectEveryWriterOf(boxCases()); }

TEST(FileSize, OfEachPieceOfABoxIsWhatItsFileTakes) {
  expectEveryPieceOf(boxCases(), {1, 2, 3, 4, 8});
}

TEST(FileSize, OfAGridBeyondAFormatsLimitsIsRefusedAsTheWriterRefusesIt) {
  const StructuredGrid grid(AxisOrder::Rows, unit(5000), unit(2));
  EXPECT_THROW((void)fileSize(Format::Svg, StructuredSource<2>(grid)), std::length_error);
}

TEST(FileSize, OfAHugeGridFollowsFromItsLinesAlone) {
  // 4 * 10^10 elements: formatting them would take hours; the closed form is a sum over the
  // 400002 lines. Text grows with the digits, so the file exceeds its binary form's numbers.
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(200000, 0.0, 1.0),
                            AxisLines::graded(200000, 0.0, 1.0, 1.00001));
  const StructuredSource<2> source(grid);
  const FileSize binary = fileSize(Format::Vtu, source, {.binary = true, .progress = {}});
  const auto nodes = static_cast<std::uint64_t>(grid.nodeCount());
  const auto elements = static_cast<std::uint64_t>(grid.elementCount());
  // The payloads alone: node numbers and points, element numbers, corners, offsets, types.
  const std::uint64_t payload = nodes * 8 + nodes * 24 + elements * (8 + 32 + 8 + 1);
  EXPECT_TRUE(binary.exact);
  EXPECT_GT(binary.bytes, payload);
  EXPECT_LT(binary.bytes, payload + 2048);
  // 4 * 10^8 elements in each format that takes them, as the program's summary figures them.
  const StructuredGrid square(AxisOrder::Rows, AxisLines::uniform(20000, 0.0, 1.0),
                              AxisLines::uniform(20000, -1.0, 0.0));
  for (const Format format : {Format::Vtu, Format::Vtk, Format::Msh, Format::Msh2, Format::Inp}) {
    for (const bool inBinary : {false, true}) {
      const FileSize size =
          fileSize(format, StructuredSource<2>(square), {.binary = inBinary, .progress = {}});
      EXPECT_TRUE(size.exact);
      EXPECT_GT(size.bytes, 400'000'000U * 5 * 4);
    }
  }
  // Each element's line: its number and four corners, of at least ten digits each.
  const FileSize text = fileSize(Format::Msh, source);
  EXPECT_TRUE(text.exact);
  EXPECT_GT(text.bytes, elements * 5 * 10);
}

// Every number of a lattice, for a count of its digits by hand.
std::uint64_t digitsByHand(const NumberLattice& lattice) {
  std::uint64_t digits = 0;
  for (std::uint64_t k = 0; k < lattice.counts[2]; ++k) {
    for (std::uint64_t j = 0; j < lattice.counts[1]; ++j) {
      for (std::uint64_t i = 0; i < lattice.counts[0]; ++i) {
        const auto number = static_cast<std::uint64_t>(lattice.base) + i * lattice.strides[0] +
                            j * lattice.strides[1] + k * lattice.strides[2];
        digits += std::to_string(number).size();
      }
    }
  }
  return digits;
}

TEST(FileSize, CountsTheDigitsOfNestedNumbersAsWrittenOut) {
  const std::vector<NumberLattice> lattices{
      {1, {1, 1, 1}, {9, 1, 1}},
      {1, {1, 1, 1}, {10, 1, 1}},
      {0, {1, 1, 1}, {1, 1, 1}},
      {0, {1, 1, 1}, {0, 4, 4}},
      {95, {1, 1, 1}, {10, 1, 1}},
      {8, {8, 1, 1}, {200, 1, 1}},
      {1, {1, 11, 121}, {10, 10, 10}},
      {7, {1, 11, 121}, {3, 10, 9}},
      {1, {100, 1, 10}, {7, 10, 10}},
      {1, {11, 1, 121}, {9, 11, 8}},
      {994, {1, 3, 1}, {3, 4, 1}},
      {999'999'990, {1, 1'000, 1}, {20, 3, 1}},
      {999'999'999'999'999'990, {1, 1, 1}, {20, 1, 1}},
  };
  for (const NumberLattice& lattice : lattices) {
    SCOPED_TRACE("from " + std::to_string(lattice.base));
    EXPECT_EQ(detail::digitsOf(lattice), digitsByHand(lattice));
  }
  EXPECT_EQ(detail::digitsOfRun(1, 1000), 9 + 90 * 2 + 900 * 3 + 4);
}

}  // namespace
}  // namespace rectmesh::io
