// rectmesh-grid's files read back by meshio, and the README's picture, end to end.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

// Runs the grid program on small meshes and compares what other readers make of its files with
// what the library computes in process. A Case describes its mesh twice, as library arguments and
// as command line options, and the two must agree or the corners differ. expectedCorners gives the
// library's side; the program's file goes through a Python script, whose text parse turns back
// into points. The remaining tests put a file through gmsh's check, count the polygons and numbers
// of a picture, and compare two stored pictures with fresh drawings.
struct Case {
  const char* name;
  std::int32_t rows;
  std::int32_t columns;
  AxisOrder rule;
  Box box;
  double gradeX;
  double gradeY;
  std::vector<std::string> options;  // what the command line says about rule, box and grade
};

// GoogleTest finds this by argument-dependent lookup and then names a failing case instead of
// dumping its bytes.
void PrintTo(const Case& mesh, std::ostream* out) { *out << mesh.name; }

// The corners of every element, in order, as the library places them.
std::vector<std::vector<Point>> expectedCorners(const Case& mesh) {
  ElementMesh<QuadCell> cells(mesh.rows, mesh.columns,
                              makeRule(mesh.rule, mesh.rows, mesh.columns));
  cells.generate();
  const std::vector<Point> positions = nodePositions(
      cells, GridGeometry::graded(mesh.rows, mesh.columns, mesh.box, mesh.gradeX, mesh.gradeY));
  std::vector<std::vector<Point>> corners;
  for (const QuadCell& cell : cells.elements()) {
    std::vector<Point>& quad = corners.emplace_back();
    for (const NodeNumber node : cell.nodes) {
      // Node numbers count from 1 and positions from 0, so node 1 is positions[0]. A number out of
      // range, 0 included, makes at() throw instead of reading outside the vector.
      quad.push_back(positions.at(static_cast<std::size_t>(node - 1)));
    }
  }
  return corners;
}

struct ReadBack {
  // Counted apart from the corners, because quads repeat the nodes they share: a 2 x 3 mesh has 12
  // points but 24 corners.
  std::size_t points = 0;
  std::vector<std::vector<Point>> corners;
};

// Expects a word and the point count, a word and the quad count, then four x y pairs per quad.
// Empty text leaves both counts at 0 and gives no corners, which the caller's size check then
// reports.
ReadBack parse(const std::string& text) {
  std::istringstream in(text);
  ReadBack read;
  std::string word;
  std::size_t quads = 0;
  in >> word >> read.points >> word >> quads;
  for (std::size_t quad = 0; quad < quads; ++quad) {
    std::vector<Point>& corners = read.corners.emplace_back();
    for (int corner = 0; corner < 4; ++corner) {
      // The coordinates are read as words for from_chars, which gives the double nearest to the
      // text in any locale. A number printed with enough digits therefore comes back exactly, as
      // the comparison without tolerance needs.
      std::string x;
      std::string y;
      in >> x >> y;
      Point point;
      std::from_chars(x.data(), x.data() + x.size(), point.x);
      std::from_chars(y.data(), y.data() + y.size(), point.y);
      corners.push_back(point);
    }
  }
  return read;
}

class ReadByMeshio : public ::testing::TestWithParam<Case> {};

// Coordinates are compared for equality, so a writer that rounds them fails. Order counts as well:
// a quad with the right corners but another starting corner fails.
TEST_P(ReadByMeshio, EveryFormatHoldsTheLibrarysCornersInOrder) {
  const Case& mesh = GetParam();
  const auto expected = expectedCorners(mesh);
  // A std::string, so that the comparison with "binary.vtu" below looks at the characters; on a
  // const char* it would compare addresses.
  for (const std::string file : {"m.vtu", "binary.vtu", "m.vtk", "m.msh", "m.inp"}) {
    SCOPED_TRACE(file);
    ScratchFolder scratch;
    std::vector<std::string> arguments{std::to_string(mesh.rows), std::to_string(mesh.columns),
                                       "--quiet", "-o", scratch / file};
    arguments.insert(arguments.end(), mesh.options.begin(), mesh.options.end());
    if (file == "binary.vtu") {
      arguments.emplace_back("--binary");
    }
    const Finished written = runGrid(arguments);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The third argument of runGrid names the program to run, here Python with the reading script
    // as its first argument.
    const Finished read =
        runGrid({RECTMESH_READ_BACK, scratch / file}, Output::Pipe, "/usr/bin/python3");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const ReadBack back = parse(read.out);
    // Neighbours must share their nodes in the file: 2 x 3 cells give 3 * 4 = 12 points, where
    // four separate ones per cell would give 24.
    EXPECT_EQ(back.points, static_cast<std::size_t>((mesh.rows + 1) * (mesh.columns + 1)));
    // Fatal on a mismatch, since the loops below index back.corners by the expected size.
    ASSERT_EQ(back.corners.size(), expected.size());
    for (std::size_t element = 0; element < expected.size(); ++element) {
      for (std::size_t corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(back.corners[element][corner].x, expected[element][corner].x)
            << "element " << element + 1 << " corner " << corner;
        EXPECT_EQ(back.corners[element][corner].y, expected[element][corner].y)
            << "element " << element + 1 << " corner " << corner;
      }
    }
  }
}

// A case without --box must state the box the program takes by default, 0,0,COLUMNS,ROWS, hence
// {0, 0, 3, 2} for 2 rows and 3 columns. NegativeBox passes a value that starts with a dash as an
// argument of its own, while GradedBox joins it with an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Grid, ReadByMeshio,
    ::testing::Values(
        Case{"UnitCells", 2, 3, AxisOrder::Rows, {0, 0, 3, 2}, 1, 1, {}},
        Case{"ColumnRule", 2, 5, AxisOrder::Columns, {0, 0, 5, 2}, 1, 1, {"--rule", "columns"}},
        Case{"NarrowestOnAWideMesh",
             3,
             7,
             AxisOrder::Columns,
             {0, 0, 7, 3},
             1,
             1,
             {"--rule", "narrowest"}},
        Case{"NegativeBox", 4, 4, AxisOrder::Rows, {-1, -1, 1, 1}, 1, 1, {"--box", "-1,-1,1,1"}},
        Case{"GradedBox",
             3,
             4,
             AxisOrder::Rows,
             {0.5, -2, 4.5, 1},
             1.5,
             0.75,
             {"--box=0.5,-2,4.5,1", "--grade", "1.5,0.75"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Gmsh's own check of the program's file, and the picture parsed as XML: one polygon and one
// number per element.
TEST(GridReaders, GmshChecksTheMeshAndTheSvgParses) {
  ScratchFolder scratch;
  ASSERT_EQ(runGrid({"3", "4", "--quiet", "--rule", "columns", "-o", scratch / "m.msh", "-o",
                     scratch / "m.svg"})
                .exitCode,
            0);
  const Finished check = runGrid({"-check", scratch / "m.msh"}, Output::Pipe, "/usr/bin/gmsh");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err << " (gmsh is Debian's gmsh)";
  // Both streams are searched, so a file passes only with a zero exit code and no "Error" in
  // either.
  EXPECT_EQ((check.out + check.err).find("Error"), std::string::npos) << check.out << check.err;

  const Finished svg =
      runGrid({RECTMESH_READ_BACK, scratch / "m.svg"}, Output::Pipe, "/usr/bin/python3");
  ASSERT_EQ(svg.exitCode, 0) << svg.err;
  // 3 x 4 gives 12 elements, and comparing the whole text fixes the order of the numbers too.
  EXPECT_EQ(svg.out, "polygons 12\nelement-numbers 1 2 3 4 5 6 7 8 9 10 11 12\n");
}

// The README shows this picture; it must be what the tool draws today.
TEST(GridPicture, TheReadmesPictureIsWhatTheToolWritesNow) {
  ScratchFolder scratch;
  // Keep these arguments the same as those in the failure message below, which tells how to
  // rewrite the stored picture.
  const Finished run = runGrid({"2", "3", "--rule", "narrowest", "--grade", "1.5,1", "--quiet",
                                "-o", scratch / "grid-example.svg"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string drawn = readWhole(scratch.path() / "grid-example.svg");
  // Without this, an empty drawing would match an empty stored picture.
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(readWhole(RECTMESH_PICTURE), drawn)
      << "docs/grid-example.svg is out of date: rewrite it with rectmesh-grid 2 3 --rule "
         "narrowest --grade 1.5,1 -o docs/grid-example.svg";
}

// The formats page shows this box: 2 rows, 3 columns, 2 layers, as the tool draws it today.
TEST(GridPicture, TheBoxPictureIsWhatTheToolWritesNow) {
  ScratchFolder scratch;
  const Finished run = runGrid({"2", "3", "2", "--quiet", "-o", scratch / "box-example.svg"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string drawn = readWhole(scratch.path() / "box-example.svg");
  // Shows that the drawing holds an svg element before it serves as the reference for the stored
  // file.
  EXPECT_NE(drawn.find("<svg"), std::string::npos);
  EXPECT_EQ(readWhole(RECTMESH_BOX_PICTURE), drawn)
      << "docs/box-example.svg is out of date: rewrite it with rectmesh-grid 2 3 2 -o "
         "docs/box-example.svg";
}

}  // namespace
}  // namespace rectmesh::test
