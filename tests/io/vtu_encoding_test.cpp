// A VTU's encoding: ASCII unless binary is asked for, raw appended binary when it is.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>

#include <rectmesh/io/write_mesh.hpp>

#include "sample_meshes.hpp"

namespace {

namespace io = rectmesh::io;

std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

std::string written(io::Format format, const io::WriteOptions& options) {
  const rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh("graded");
  std::ostringstream out;
  io::writeMesh(out, format, sample.data(), options);
  return std::move(out).str();
}

// Six arrays (node, element, points, connectivity, offsets, types), each in the file's body.
void expectAscii(const std::string& vtu) {
  EXPECT_EQ(occurrences(vtu, R"(format="ascii")"), 6U);
  EXPECT_EQ(occurrences(vtu, "format=\"appended\""), 0U);
  EXPECT_EQ(occurrences(vtu, "<AppendedData"), 0U);
}

void expectBinary(const std::string& vtu) {
  EXPECT_EQ(occurrences(vtu, R"(format="ascii")"), 0U);
  EXPECT_EQ(occurrences(vtu, "format=\"appended\""), 6U);
  EXPECT_EQ(occurrences(vtu, "<AppendedData encoding=\"raw\">\n   _"), 1U);
}

TEST(VtuEncoding, DefaultOptionsWriteAscii) {
  expectAscii(written(io::Format::Vtu, io::WriteOptions{}));
  expectAscii(written(io::Format::Vtu, {.binary = false, .progress = {}}));
}

TEST(VtuEncoding, BinaryWritesRawAppendedData) {
  expectBinary(written(io::Format::Vtu, {.binary = true, .progress = {}}));
}

// Legacy VTK and Gmsh 4.1 have binary forms of their own, which say so in their headers.
TEST(VtuEncoding, GmshTellsBinaryFromAscii) {
  const std::string ascii = written(io::Format::Msh, {});
  const std::string binary = written(io::Format::Msh, {.binary = true, .progress = {}});
  EXPECT_EQ(ascii.rfind("$MeshFormat\n4.1 0 8\n", 0), 0U);
  EXPECT_EQ(binary.rfind("$MeshFormat\n4.1 1 8\n", 0), 0U);
}

TEST(VtuEncoding, LegacyVtkTellsBinaryFromAscii) {
  const std::string ascii = written(io::Format::Vtk, {});
  const std::string binary = written(io::Format::Vtk, {.binary = true, .progress = {}});
  EXPECT_NE(ascii.find("\nASCII\n"), std::string::npos);
  EXPECT_EQ(ascii.find("\nBINARY\n"), std::string::npos);
  EXPECT_NE(binary.find("\nBINARY\n"), std::string::npos);
  EXPECT_EQ(binary.find("\nASCII\n"), std::string::npos);
}

// Binary points are (x, y, 0) as big-endian doubles: every third double is zero, all of its bytes.
TEST(VtuEncoding, BinaryLegacyVtkPutsEveryPointInThePlane) {
  const std::string binary = written(io::Format::Vtk, {.binary = true, .progress = {}});
  const std::string head = "POINTS 30 double\n";
  const std::size_t points = binary.find(head);
  ASSERT_NE(points, std::string::npos);
  const std::size_t first = points + head.size();
  ASSERT_GE(binary.size(), first + std::size_t{30} * 3 * sizeof(double));
  for (std::size_t k = 0; k < 30; ++k) {
    const std::string z = binary.substr(first + (3 * k + 2) * sizeof(double), sizeof(double));
    EXPECT_EQ(z, std::string(sizeof(double), '\0')) << "point " << k;
  }
}

// The formats without a binary form are the same text either way.
TEST(VtuEncoding, OtherFormatsIgnoreBinary) {
  for (const io::Format format : {io::Format::Msh2, io::Format::Inp, io::Format::Svg}) {
    SCOPED_TRACE(io::formatName(format));
    EXPECT_EQ(written(format, {.binary = true, .progress = {}}), written(format, {}));
  }
}

}  // namespace
