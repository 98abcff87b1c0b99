// The 2 x 3 sample mesh and the 2 x 2 x 3 sample box in every format, held byte for byte against
// files checked by hand, so that any change of the output shows in review. To renew one after a
// deliberate change:
//   write_fixture 2x3 FORMAT tests/io/golden/mesh-2x3.FORMAT [--binary]
//   write_box_fixture 2x2x3 FORMAT tests/io/golden/box-2x2x3.FORMAT [--binary]

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "sample_boxes.hpp"
#include "sample_meshes.hpp"

namespace {

using rectmesh::io::Format;

// Writes two small samples to memory and compares the bytes with files on disk, reporting the
// first offset that differs. The plane sample reaches the writers as stored mesh data through a
// string stream, the box as a structured source through a sink, so the two suites enter writeMesh
// by different overloads. Two further tests hold the pictures in the documentation directory
// against the same SVG output.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns a string. An unreadable file goes on as empty text, so the comparison
  // then fails as well, at byte 0.
  EXPECT_TRUE(in.is_open()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string written(Format format, bool binary) {
  const rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh("2x3");
  std::ostringstream out;
  rectmesh::io::writeMesh(out, format, sample.data(), {.binary = binary, .progress = {}});
  return std::move(out).str();
}

// The offset of the first difference, for a message that points at it.
std::size_t firstDifference(const std::string& a, const std::string& b) {
  // Stops at the end of the shorter string, so a file cut short differs at its own length: "abc"
  // against "abcd" gives 3. Equal strings give their common length.
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) {
    ++k;
  }
  return k;
}

void expectSameBytes(const std::string& actual, const std::filesystem::path& golden) {
  const std::string expected = fileText(golden);
  // A bool comparison keeps both files out of the failure message. The streamed part, with its
  // search for the offset, runs only when the check fails.
  EXPECT_TRUE(actual == expected) << golden << " differs from the writer's output at byte "
                                  << firstDifference(actual, expected) << " (writer "
                                  << actual.size() << " bytes, file " << expected.size() << ")";
}

struct Golden {
  Format format;
  bool binary;
  // The name within the golden directory, which also serves as the parameter's printed form.
  const char* file;
};

class GoldenFiles : public ::testing::TestWithParam<Golden> {};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// shown as raw bytes.
void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.file; }

TEST_P(GoldenFiles, WriterOutputIsUnchanged) {
  expectSameBytes(written(GetParam().format, GetParam().binary),
                  std::filesystem::path(RECTMESH_GOLDEN_DIR) / GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, GoldenFiles,
                         ::testing::Values(Golden{Format::Vtu, false, "mesh-2x3.vtu"},
                                           Golden{Format::Vtu, true, "mesh-2x3-binary.vtu"},
                                           Golden{Format::Vtk, false, "mesh-2x3.vtk"},
                                           Golden{Format::Msh, false, "mesh-2x3.msh"},
                                           Golden{Format::Msh, true, "mesh-2x3-binary.msh"},
                                           Golden{Format::Msh2, false, "mesh-2x3.msh2"},
                                           Golden{Format::Inp, false, "mesh-2x3.inp"},
                                           Golden{Format::Svg, false, "mesh-2x3.svg"}));

// A fixture of its own with the same parameter type: an instantiation runs each TEST_P of its
// fixture, so with a shared one the box's files would also be compared with the plane mesh.
class GoldenBoxFiles : public ::testing::TestWithParam<Golden> {};

std::string writtenBox(Format format, bool binary) {
  const rectmesh::StructuredBox box = rectmesh::testing::makeSampleBox("2x2x3");
  std::ostringstream out;
  rectmesh::io::StreamSink sink(out, "golden");
  rectmesh::io::writeMesh(sink, format, rectmesh::io::StructuredSource<3>(box),
                          {.binary = binary, .progress = {}});
  return std::move(out).str();
}

TEST_P(GoldenBoxFiles, WriterOutputIsUnchanged) {
  expectSameBytes(writtenBox(GetParam().format, GetParam().binary),
                  std::filesystem::path(RECTMESH_GOLDEN_DIR) / GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, GoldenBoxFiles,
                         ::testing::Values(Golden{Format::Vtu, false, "box-2x2x3.vtu"},
                                           Golden{Format::Vtu, true, "box-2x2x3-binary.vtu"},
                                           Golden{Format::Vtk, false, "box-2x2x3.vtk"},
                                           Golden{Format::Vtk, true, "box-2x2x3-binary.vtk"},
                                           Golden{Format::Msh, false, "box-2x2x3.msh"},
                                           Golden{Format::Msh, true, "box-2x2x3-binary.msh"},
                                           Golden{Format::Msh2, false, "box-2x2x3.msh2"},
                                           Golden{Format::Inp, false, "box-2x2x3.inp"},
                                           Golden{Format::Svg, false, "box-2x2x3.svg"}));

// The same bytes are also held against mesh-2x3.svg in the golden directory, so a deliberate
// change of the SVG output means renewing both copies.
TEST(ReadmePicture, IsWhatTheSvgWriterWritesNow) {
  expectSameBytes(written(Format::Svg, false),
                  std::filesystem::path(RECTMESH_DOCS_DIR) / "mesh-2x3.svg");
}

TEST(ReadmePicture, OfTheBoxIsWhatTheSvgWriterWritesNow) {
  expectSameBytes(writtenBox(Format::Svg, false),
                  std::filesystem::path(RECTMESH_DOCS_DIR) / "box-example.svg");
}

}  // namespace
