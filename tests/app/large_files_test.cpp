// Outputs larger than rectmesh-grid's stream buffer (256 KiB) and the writers' block (128 KiB),
// byte for byte: the stream buffer alone, to a file and to a pipe, and whole meshes of several
// mebibytes in every format against the library's own output and read back by meshio.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

#include "descriptor_stream.hpp"
#include "grid_harness.hpp"
#include "same_bytes.hpp"

namespace rectmesh::test {
namespace {

// Sends a byte pattern through DescriptorStreamBuffer in uneven pieces and compares what reaches a
// file or a pipe with the same pattern computed afresh. The mesh tests then run the whole program
// and hold its output against libraryOutput, which has to mirror the program's defaults for the
// bytes to agree. This constant sets the sizes under test, the piece lengths and the least size of
// a big file. It must follow the real buffer's size: if the two drift apart, the tests can still
// pass but no longer meet the buffer's edges.
constexpr std::size_t streamBuffer = std::size_t{1} << 18;

// Gives printable characters from '!' to 'z'. The k * 13 term alone repeats every 90 bytes, so k /
// 509 shifts the pattern by one every 509 bytes: k = 509 gives 6618 % 90 = 48, where it would
// otherwise be 47. The whole repeats after 509 * 90 = 45810 bytes, and neither 128 KiB nor 256 KiB
// is a multiple of that, so a block lost, doubled or swapped shows.
char byteAt(std::size_t k) { return static_cast<char>('!' + (k * 13 + k / 509) % 90); }

std::string expectedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] = byteAt(k);
  }
  return bytes;
}

using rectmesh::testing::sameBytes;

// Gives bytes to out in pieces of uneven length: single characters (the buffer's overflow),
// short texts, and texts longer than the whole buffer, in turn.
void writeInPieces(std::ostream& out, const std::string& bytes) {
  // One round of these lengths is 1,377,284 bytes, so small sizes end partway through it.
  // streamBuffer - 1 stops inside the streamBuffer - 5 piece, and the first write longer than the
  // buffer comes with the size 3 * streamBuffer + 1.
  const std::vector<std::size_t> lengths{
      1, 1, 7, 1000, 1, 65'536, 3, streamBuffer - 5, 1, streamBuffer + 17, 2, 3 * streamBuffer};
  std::size_t k = 0;
  for (std::size_t turn = 0; k < bytes.size(); ++turn) {
    // The last piece is cut to the bytes that remain, so k ends exactly at the size.
    const std::size_t length = std::min(lengths[turn % lengths.size()], bytes.size() - k);
    if (length == 1) {
      out.put(bytes[k]);
    } else {
      out.write(bytes.data() + k, static_cast<std::streamsize>(length));
    }
    k += length;
  }
  // Sends what the buffer still holds, so that a failure on the last bytes is known before the
  // caller checks good() and error().
  out.flush();
}

class StreamBufferSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StreamBufferSizes, AFileGetsEveryByteInOrder) {
  const std::string expected = expectedBytes(GetParam());
  ScratchFolder scratch;
  const std::string path = scratch / "out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    // The inner scope ends the stream and its buffer while the descriptor is still open; the test
    // opened the descriptor and closes it itself.
    grid::DescriptorStreamBuffer buffer(fd);
    std::ostream out(&buffer);
    writeInPieces(out, expected);
    EXPECT_TRUE(out.good());
    EXPECT_EQ(buffer.error(), 0);
  }
  ::close(fd);
  EXPECT_TRUE(sameBytes(readWhole(path), expected));
}

TEST_P(StreamBufferSizes, APipeGetsEveryByteInOrder) {
  const std::string expected = expectedBytes(GetParam());
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::string received;
  // The reader has to run during the writing: a pipe holds far less than these sizes by default,
  // so writing with nobody reading would block forever.
  std::thread reader([&received, in = ends[0]] {
    std::vector<char> chunk(70'000);
    for (;;) {
      const ssize_t got = ::read(in, chunk.data(), chunk.size());
      // 0 means that the write end is closed. A read error ends the loop too and then shows as
      // missing bytes in the comparison.
      if (got <= 0) {
        return;
      }
      received.append(chunk.data(), static_cast<std::size_t>(got));
    }
  });
  {
    grid::DescriptorStreamBuffer buffer(ends[1]);
    std::ostream out(&buffer);
    writeInPieces(out, expected);
    EXPECT_TRUE(out.good());
    EXPECT_EQ(buffer.error(), 0);
  }
  ::close(ends[1]);
  // Joined only after the write end is closed, since read does not return 0 before that and the
  // join would never end. After it, this thread can use received without a race.
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(sameBytes(received, expected));
}

// One byte below, at and above a full buffer, then one byte past several buffers. The sixth size
// is nine blocks of 128 KiB and one byte, which is four and a half buffers.
INSTANTIATE_TEST_SUITE_P(AroundTheBuffer, StreamBufferSizes,
                         ::testing::Values(streamBuffer - 1, streamBuffer, streamBuffer + 1,
                                           2 * streamBuffer + 1, 3 * streamBuffer + 1,
                                           (std::size_t{1} << 17) * 9 + 1,
                                           std::size_t{7} * 1024 * 1024 + 11));

// Single characters only, past several buffers: every one goes through overflow.
TEST(StreamBufferSizes, CharactersAloneFillManyBuffers) {
  const std::string expected = expectedBytes(3 * streamBuffer + 1);
  ScratchFolder scratch;
  const std::string path = scratch / "out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    grid::DescriptorStreamBuffer buffer(fd);
    std::ostream out(&buffer);
    for (const char c : expected) {
      out.put(c);
    }
    // The size is three buffers and one character, so a rest smaller than a buffer remains to be
    // flushed.
    out.flush();
    EXPECT_TRUE(out.good());
  }
  ::close(fd);
  EXPECT_TRUE(sameBytes(readWhole(path), expected));
}

// The mesh rectmesh-grid ROWS COLUMNS makes, written by the library to a string stream.
std::string libraryOutput(std::int32_t rows, std::int32_t columns, io::Format format, bool binary) {
  // Rule, box and grades here stand for a command line that gives none of them. If the program's
  // defaults change, these must change with them.
  ElementMesh<QuadCell> mesh(rows, columns, makeRule(AxisOrder::Rows, rows, columns));
  mesh.generate();
  const Box box{
      .x0 = 0, .y0 = 0, .x1 = static_cast<double>(columns), .y1 = static_cast<double>(rows)};
  const std::vector<Point> positions =
      nodePositions(mesh, GridGeometry::graded(rows, columns, box, 1.0, 1.0));
  const BoundarySets boundary = boundarySets(mesh);
  std::ostringstream out;
  io::writeMesh(out, format, io::meshData(mesh, positions, &boundary),
                {.binary = binary, .progress = {}});
  // On an rvalue stream str() can hand over its text instead of copying several mebibytes.
  return std::move(out).str();
}

// The name is the output file's name, and its ending also serves as the --format value, so it must
// agree with format.
struct BigFile {
  const char* name;
  io::Format format;
  bool binary;
};

void PrintTo(const BigFile& file, std::ostream* out) { *out << file.name; }

class BigGridFiles : public ::testing::TestWithParam<BigFile> {};

// 300 x 400 elements: every format several mebibytes, many times both buffers.
TEST_P(BigGridFiles, AreTheLibrarysOutputByteForByte) {
  const BigFile& file = GetParam();
  ScratchFolder scratch;
  std::vector<std::string> arguments{"300", "400", "--quiet", "-o", scratch / file.name};
  if (file.binary) {
    arguments.emplace_back("--binary");
  }
  const Finished run = runGrid(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string expected = libraryOutput(300, 400, file.format, file.binary);
  // Guards the purpose of the test: at 1 MiB or less the output would refill the buffers too few
  // times to prove much.
  ASSERT_GT(expected.size(), 4 * streamBuffer);
  EXPECT_TRUE(sameBytes(readWhole(scratch.path() / file.name), expected));
}

TEST_P(BigGridFiles, ToStandardOutputAreTheLibrarysOutputByteForByte) {
  const BigFile& file = GetParam();
  const std::string name(file.name);
  // Standard output has no file name to tell the format, so it is named outright: "binary.vtu"
  // gives "vtu".
  std::vector<std::string> arguments{
      "300", "400", "--quiet", "-o", "-", "--format", name.substr(name.rfind('.') + 1)};
  if (file.binary) {
    arguments.emplace_back("--binary");
  }
  const Finished run = runGrid(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(sameBytes(run.out, libraryOutput(300, 400, file.format, file.binary)));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, BigGridFiles,
                         ::testing::Values(BigFile{"m.vtu", io::Format::Vtu, false},
                                           BigFile{"binary.vtu", io::Format::Vtu, true},
                                           BigFile{"m.vtk", io::Format::Vtk, false},
                                           BigFile{"m.msh", io::Format::Msh, false},
                                           BigFile{"m.inp", io::Format::Inp, false},
                                           BigFile{"m.svg", io::Format::Svg, false}),
                         [](const ::testing::TestParamInfo<BigFile>& param) {
                           std::string name(param.param.name);
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "binary.vtu" becomes "binary_vtu".
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// meshio, the readers' common reader, takes a file of several mebibytes whole: every point
// and every quad's corners where the mesh has them.
TEST(BigGridFiles, MeshioReadsEveryCornerOfABigFile) {
  // Rows and columns differ, so a reader or writer that swaps them is caught. The mesh has 251 *
  // 321 = 80571 points and 80000 quads.
  const std::int32_t rows = 250;
  const std::int32_t columns = 320;
  for (const std::string name : {"big.vtk", "big.vtu"}) {
    SCOPED_TRACE(name);
    ScratchFolder scratch;
    std::vector<std::string> arguments{std::to_string(rows), std::to_string(columns), "--quiet",
                                       "-o", scratch / name};
    // The .vtk file stays text, so one round reads text and the other binary data.
    if (name == "big.vtu") {
      arguments.emplace_back("--binary");
    }
    const Finished run = runGrid(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GT(std::filesystem::file_size(scratch.path() / name), 4 * streamBuffer);
    const Finished read =
        runGrid({RECTMESH_READ_BACK, scratch / name}, Output::Pipe, "/usr/bin/python3");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    std::istringstream in(read.out);
    std::string word;
    std::size_t points = 0;
    std::size_t quads = 0;
    in >> word >> points >> word >> quads;
    EXPECT_EQ(points, static_cast<std::size_t>((rows + 1) * (columns + 1)));
    // Fatal on a mismatch, because quads bounds the loop below.
    ASSERT_EQ(quads, static_cast<std::size_t>(rows * columns));
    // Row rule over the box 0,0,COLUMNS,ROWS: element k (from 0) has its lower left corner at
    // (k mod COLUMNS, k div COLUMNS), its corners counterclockwise.
    for (std::size_t k = 0; k < quads; ++k) {
      // For k = 321, column and row are both 1, so the corners are (1, 1), (2, 1), (2, 2) and (1,
      // 2).
      const std::size_t column = k % static_cast<std::size_t>(columns);
      const std::size_t row = k / static_cast<std::size_t>(columns);
      const auto x = static_cast<double>(column);
      const auto y = static_cast<double>(row);
      const double corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
      for (const auto& corner : corners) {
        // -1 lies outside the box. If the text ends early, the values stay -1 and the check fails.
        double readX = -1;
        double readY = -1;
        in >> readX >> readY;
        // The coordinates are whole numbers up to 320, which a double holds exactly, so == is
        // right. The assertion stops at the first wrong corner instead of reporting up to 320000
        // of them.
        ASSERT_TRUE(readX == corner[0] && readY == corner[1])
            << "element " << k + 1 << ": read (" << readX << ", " << readY << "), expected ("
            << corner[0] << ", " << corner[1] << ")";
      }
    }
  }
}

}  // namespace
}  // namespace rectmesh::test
