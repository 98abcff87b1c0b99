// The writers of boxes through StructuredSource<3>: the box's faces as the source's sides, numbers
// past 32 bits a block at a time in every format that takes them, and what each format refuses
// before a byte is written.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/formats/gmsh_groups.hpp>
#include <rectmesh/io/formats/vtu_arrays.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "discarding_sink.hpp"
#include "sample_boxes.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalNumber;
using rectmesh::Side;
using rectmesh::SideFace;
using rectmesh::StructuredBox;
namespace io = rectmesh::io;
namespace gmsh = rectmesh::io::gmsh;

// Side k of a box's source is its face sidesOf(3)[k], named as the face is; the first four keep the
// rectangle's names. Read in two blocks, so that offsets count.
TEST(BoxSource, GivesTheFacesAsItsSides) {
  const StructuredBox box = rectmesh::testing::makeSampleBox("graded-zyx");
  const io::StructuredSource<3> source(box);
  // The loop indexes sidesOf(3) by the source's own count, so a differing count has to end the
  // test here, before the index can run past the list.
  ASSERT_EQ(source.sideCount(), rectmesh::sidesOf(3).size());
  EXPECT_EQ(source.nodesPerFace(), 4U);
  for (std::size_t side = 0; side < source.sideCount(); ++side) {
    const Side face = rectmesh::sidesOf(3)[side];
    EXPECT_EQ(io::sideNameOf(side), rectmesh::sideName(face));
    if (side < rectmesh::sidesOf(2).size()) {
      EXPECT_EQ(io::sideNameOf(side), rectmesh::sideName(rectmesh::sidesOf(2)[side]));
    }
    const std::int64_t nodes = source.sideNodeCount(side);
    // Fatal because this count sizes both vectors below, and the box fills its whole span in one
    // call: a wrong count would ask it for nodes the side does not have.
    ASSERT_EQ(nodes, box.sideNodeCount(face));
    std::vector<GlobalNumber> fromSource(static_cast<std::size_t>(nodes));
    std::vector<GlobalNumber> fromBox(fromSource.size());
    // An odd count puts the extra node in the second read: of 15 nodes the first call takes 7 from
    // offset 0, the second 8 from offset 7. A source that ignored its offset would repeat the
    // start of the side and differ from the box's single read.
    const std::size_t half = fromSource.size() / 2;
    source.sideNodes(side, 0, std::span(fromSource).first(half));
    source.sideNodes(side, static_cast<std::int64_t>(half), std::span(fromSource).subspan(half));
    box.sideNodes(face, 0, fromBox);
    EXPECT_EQ(fromSource, fromBox) << io::sideNameOf(side);

    const std::int64_t quads = source.sideFaceCount(side);
    ASSERT_EQ(quads, box.sideFaceCount(face));
    std::vector<SideFace> faces(static_cast<std::size_t>(quads));
    std::vector<rectmesh::SideFace> boxQuads(faces.size());
    const std::size_t halfQuads = faces.size() / 2;
    source.sideFaces(side, 0, std::span(faces).first(halfQuads));
    source.sideFaces(side, static_cast<std::int64_t>(halfQuads),
                     std::span(faces).subspan(halfQuads));
    box.sideFaces(face, 0, boxQuads);
    // The fields are compared one by one, so that a failure tells whether the corners, the owning
    // element or its local face is wrong.
    for (std::size_t k = 0; k < faces.size(); ++k) {
      EXPECT_EQ(faces[k].nodes, boxQuads[k].nodes) << io::sideNameOf(side) << " " << k;
      EXPECT_EQ(faces[k].element, boxQuads[k].element) << io::sideNameOf(side) << " " << k;
      EXPECT_EQ(faces[k].elementFace, boxQuads[k].elementFace) << io::sideNameOf(side);
    }
  }
}

// A cube of 2048^3 unit cells numbered xyz: 2^33 hexahedra and 8602523649 nodes, whose numbers
// pass 2^31 and 2^32, formatted a block at a time without writing a file. Its numbers are
// worked out here apart from the box's own.
class HugeBox : public ::testing::Test {
 protected:
  // 2048 is 2^11, so the cells number 2^33, and the 2049 nodes an axis give 2049^3 = 8602523649.
  // Both constants are 64-bit to keep the products below from overflowing.
  static constexpr std::int64_t cells = 2048;
  static constexpr std::int64_t nodes = cells + 1;

  // Numbers start at 1 and x runs fastest: node(1, 0, 0) is 2, node(0, 1, 0) is 2050 and node(0,
  // 0, 1) is 4198402, one past a layer of 2049^2 nodes.
  static std::int64_t node(std::int64_t i, std::int64_t j, std::int64_t k) {
    return 1 + i + j * nodes + k * nodes * nodes;
  }

  // The corners of element (from 1) in HexCell's order.
  static std::array<std::int64_t, 8> corners(std::int64_t element) {
    // The number is made zero-based before it is split. Element 2^31 gives i = 2047, j = 2047, k =
    // 511, the last cell of its layer, and element 2^31 + 1 gives 0, 0, 512; the three elements
    // tested there therefore cross a row and a layer as well.
    const std::int64_t i = (element - 1) % cells;
    const std::int64_t j = (element - 1) / cells % cells;
    const std::int64_t k = (element - 1) / (cells * cells);
    return {
        node(i, j, k),     node(i + 1, j, k),     node(i + 1, j + 1, k),     node(i, j + 1, k),
        node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
  }

  // Built from pointer and length into a string of its own, so the result outlives a later clear()
  // of the buffer.
  static std::string text(const io::BlockBuffer& out) {
    return {out.bytes().data(), out.bytes().size()};
  }

  // The little-endian 8-byte values of a binary block.
  static std::vector<std::int64_t> values(const io::BlockBuffer& out) {
    std::vector<std::int64_t> read(out.size() / 8);
    for (std::size_t k = 0; k < read.size(); ++k) {
      std::uint64_t value = 0;
      // Takes the highest byte first, b from 7 down to 0; the test comes before the decrement, so
      // the unsigned index stops correctly. Bytes 01 02 followed by six zeros give 0x0201 = 513,
      // whatever the host's byte order.
      for (std::size_t b = 8; b-- > 0;) {
        // Without the cast to unsigned char, a byte of 0x80 or more would be sign-extended where
        // char is signed, and would set all the bits above it.
        value = (value << 8U) | static_cast<unsigned char>(out.bytes()[8 * k + b]);
      }
      read[k] = std::bit_cast<std::int64_t>(value);
    }
    return read;
  }

  // 2048 cells over a length of 2048 make the spacing 1, so a node's coordinates equal its indices
  // and the tests can write the expected positions as whole numbers. The box must stay declared
  // before the source, which is initialised from it.
  StructuredBox box{AxisOrder::Xyz, AxisLines::uniform(cells, 0.0, 2048.0),
                    AxisLines::uniform(cells, 0.0, 2048.0), AxisLines::uniform(cells, 0.0, 2048.0)};
  io::StructuredSource<3> source{box};
};

// The shift is done on a 64-bit one; 2^31 does not fit a 32-bit int.
constexpr std::int64_t two31 = std::int64_t{1} << 31;
constexpr std::int64_t two32 = std::int64_t{1} << 32;

// Elements 2^31 - 1 .. 2^31 + 1 and 2^32 - 1 .. 2^32 + 1: VTU's connectivity (from 0) and
// offsets, Gmsh's tagged corners, as text and as records.
TEST_F(HugeBox, ElementsPastThirtyTwoBits) {
  for (const std::int64_t firstTag : {two31 - 1, two32 - 1}) {
    // The formatters below count the first element from 0, while tags count from 1, hence the
    // difference of one.
    const auto first = static_cast<std::uint64_t>(firstTag - 1);
    std::string connectivity;
    std::string offsets;
    std::string gmshText;
    std::vector<std::int64_t> vtuRecords;
    std::vector<std::int64_t> gmshRecords;
    for (std::int64_t tag = firstTag; tag < firstTag + 3; ++tag) {
      gmshText += std::to_string(tag);
      gmshRecords.push_back(tag);
      for (std::size_t c = 0; c < 8; ++c) {
        const std::int64_t corner = corners(tag).at(c);
        connectivity += (c > 0 ? " " : "") + std::to_string(corner - 1);
        gmshText += " " + std::to_string(corner);
        vtuRecords.push_back(corner - 1);
        gmshRecords.push_back(corner);
      }
      connectivity += "\n";
      gmshText += "\n";
      // An offset is where the element's nodes end, not where they begin: element 1 ends at 8, and
      // element 2^31 at 17179869184.
      offsets += std::to_string(8 * tag) + "\n";
    }
    io::BlockBuffer out;
    io::detail::formatVtuValues(source, io::detail::VtuArray::Connectivity, false, first, 3, out);
    EXPECT_EQ(text(out), connectivity);
    // The buffer is reused, and emptied so that each comparison sees the bytes of one call alone.
    out.clear();
    io::detail::formatVtuValues(source, io::detail::VtuArray::Connectivity, true, first, 3, out);
    EXPECT_EQ(values(out), vtuRecords);
    out.clear();
    io::detail::formatVtuValues(source, io::detail::VtuArray::Offsets, false, first, 3, out);
    EXPECT_EQ(text(out), offsets);
    out.clear();
    gmsh::putElements(source, first, 3, {}, gmsh::Encoding::Text, out);
    EXPECT_EQ(text(out), gmshText);
    out.clear();
    gmsh::putElements(source, first, 3, {}, gmsh::Encoding::Binary, out);
    EXPECT_EQ(values(out), gmshRecords);
  }
}

// Nodes 2^32 - 1 .. 2^32 + 1: their point lines, copied from the lines' digits, and their
// positions as records.
TEST_F(HugeBox, NodesPastThirtyTwoBits) {
  std::string lines;
  std::string numbered;
  std::vector<double> records;
  for (std::int64_t n = two32 - 1; n < two32 + 2; ++n) {
    // Undoes node(): for n = 2^32 - 1 the zero-based number 4294967294 is 1023 layers, 1 row and
    // 1022 nodes, so the expected line is "1022 1 1023".
    const std::int64_t i = (n - 1) % nodes;
    const std::int64_t j = (n - 1) / nodes % nodes;
    const std::int64_t k = (n - 1) / (nodes * nodes);
    const std::string point = std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k);
    lines += point + "\n";
    numbered += std::to_string(n) + " " + point + "\n";
    for (const std::int64_t at : {i, j, k}) {
      records.push_back(static_cast<double>(at));
    }
  }
  io::BlockBuffer out;
  // putPointLines takes the first node's number from 1, but the two Gmsh calls below take it from
  // 0. The arguments two32 - 1 and two32 - 2 mean the same node.
  io::putPointLines(out, source, two32 - 1, 3);
  EXPECT_EQ(text(out), lines);
  out.clear();
  gmsh::putNumberedNodeLines(source, static_cast<std::uint64_t>(two32 - 2), 3, out);
  EXPECT_EQ(text(out), numbered);
  out.clear();
  gmsh::putNodeCoordinates(source, static_cast<std::uint64_t>(two32 - 2), 3, gmsh::Encoding::Binary,
                           out);
  std::vector<double> read;
  // values() reads the 8-byte records as integers; their bits are turned back into the doubles
  // that were written, and the comparison is exact.
  for (const std::int64_t bits : values(out)) {
    read.push_back(std::bit_cast<double>(bits));
  }
  EXPECT_EQ(read, records);
}

// The faces' quadrilaterals are tagged on after the 2^33 hexahedra, face after face: the bottom's
// first, the right's first (after the bottom's 2^22), each with its outward corners.
TEST_F(HugeBox, FaceQuadrilateralsAreTaggedAfterTheElements) {
  const std::int64_t elements = std::int64_t{1} << 33;
  EXPECT_EQ(gmsh::tagBeforeSide(source, io::sideIndex(Side::Bottom)), elements);
  // The bottom's 2048 x 2048 quadrilaterals come between, so the right's first tag is 8589934592 +
  // 4194304 + 1 = 8594128897.
  EXPECT_EQ(gmsh::tagBeforeSide(source, io::sideIndex(Side::Right)), elements + cells * cells);
  io::BlockBuffer out;
  gmsh::putSideFaces(source, io::sideIndex(Side::Bottom), 0, 1, {}, gmsh::Encoding::Binary, out);
  // The corners go along x, then along z, which turns the normal to -y, out of the box: nodes 1,
  // 2, 4198403 and 4198402.
  EXPECT_EQ(values(out), (std::vector<std::int64_t>{elements + 1, node(0, 0, 0), node(1, 0, 0),
                                                    node(1, 0, 1), node(0, 0, 1)}));
  out.clear();
  // The string goes between tag and corners as it stands, with its own leading space. On this face
  // the corners go along y, then z, for a normal of +x.
  gmsh::putSideFaces(source, io::sideIndex(Side::Right), 0, 1, " 3 2 2 2", gmsh::Encoding::Text,
                     out);
  EXPECT_EQ(text(out),
            std::to_string(elements + cells * cells + 1) + " 3 2 2 2 " +
                std::to_string(node(cells, 0, 0)) + " " + std::to_string(node(cells, 1, 0)) + " " +
                std::to_string(node(cells, 1, 1)) + " " + std::to_string(node(cells, 0, 1)) + "\n");
}

// Takes the first block, then stops the writer: what a file of billions of nodes starts with.
class FirstBlock final : public io::BlockSink {
 public:
  // A type of its own, unrelated to std::exception, so that the test cannot take an error of the
  // writer's for the planned stop.
  struct Stop {};
  void write(std::span<const char> block) override {
    // Copied before the throw, as the span only views memory the sink does not own.
    first.assign(block.begin(), block.end());
    throw Stop{};
  }
  void finish() override {}

  std::string first;
};

TEST_F(HugeBox, MshCountsItsNodesAndVolumeInSixtyFourBits) {
  FirstBlock sink;
  EXPECT_THROW(io::writeMesh(sink, io::Format::Msh, source), FirstBlock::Stop);
  // The volume's entity line: tag 7, the box's lower and upper corners, one physical group
  // numbered 7, and the six bounding surfaces 1 to 6.
  EXPECT_NE(sink.first.find("7 0 0 0 2048 2048 2048 1 7 6 1 2 3 4 5 6\n$EndEntities\n"),
            std::string::npos)
      << sink.first;
  // Node count and highest tag are both 2049^3. Asking for these lines at the very end also fixes
  // where the first block stops: after the node header, before any node.
  EXPECT_TRUE(sink.first.ends_with("$Nodes\n1 8602523649 1 8602523649\n3 7 0 8602523649\n"))
      << sink.first;
}

struct Refused {
  // Also the suffix of the generated test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  io::Format format;
  bool binary;
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
  const char* limit;  // what the message names
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class BoxBeyondTheFormat : public ::testing::TestWithParam<Refused> {};

TEST_P(BoxBeyondTheFormat, IsRefusedBeforeAByteIsWritten) {
  const Refused& refused = GetParam();
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(refused.columns, 0, 1),
                          AxisLines::uniform(refused.rows, 0, 1),
                          AxisLines::uniform(refused.layers, 0, 1));
  rectmesh::bench::DiscardingSink sink;
  // A try block instead of EXPECT_THROW, because the message is checked too. An exception of
  // another type is not caught here and fails the test.
  try {
    io::writeMesh(sink, refused.format, io::StructuredSource<3>(box),
                  {.binary = refused.binary, .progress = {}});
    FAIL() << refused.name << " was written";
  } catch (const std::length_error& error) {
    EXPECT_NE(std::string(error.what()).find(refused.limit), std::string::npos) << error.what();
  }
  EXPECT_EQ(sink.bytes(), 0U);
}

// Each row passes its limit narrowly. 1291^3 nodes exceed 2^31 - 1, where 1290^3 would not. Binary
// VTK spends 9 integers a hexahedron, and 2147483647 / 9 is 238609294. A 1 x 1 x n column has n
// elements and 4n + 2 faces, 2147483652 together for n = 429496730, though its nodes still fit.
// 999 cells an axis make 1000^3 nodes.
INSTANTIATE_TEST_SUITE_P(
    Limits, BoxBeyondTheFormat,
    ::testing::Values(
        Refused{"vtk_nodes", io::Format::Vtk, false, 1290, 1290, 1290, "2151685171 nodes"},
        Refused{"vtk_binary_cells", io::Format::Vtk, true, 2, 1000, 119305,
                "238610000 elements, more than 238609294"},
        Refused{"msh2_faces", io::Format::Msh2, false, 1, 1, 429'496'730,
                "2147483652 elements and faces"},
        Refused{"inp_nodes", io::Format::Inp, false, 999, 999, 999, "1000000000 nodes"}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

}  // namespace
