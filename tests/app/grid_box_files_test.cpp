// rectmesh-grid's boxes end to end: every format read back by meshio and Gmsh, and the same
// bytes whatever the threads.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/axis_lines.hpp>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

struct BoxCase {
  const char* name;
  std::int64_t rows;
  std::int64_t columns;
  std::int64_t layers;
  const char* order;                 // the axis order that numbers the nodes, fastest first
  std::array<double, 6> box;         // X0, Y0, Z0, X1, Y1, Z1
  std::array<double, 3> grades;      // along x, y and z
  std::vector<std::string> options;  // what the command line says about rule, box and grade
};

void PrintTo(const BoxCase& box, std::ostream* out) { *out << box.name; }

// What a file of the box must hold, worked out here from the box's definition rather than from
// the library's box: node n at the grid point the order's strides give, element e (x fastest,
// then y, then z) with its bottom corners counter-clockwise seen from +z, then its top ones.
struct Expected {
  std::vector<Point3> points;
  std::vector<std::array<std::int64_t, 8>> corners;  // points, from 0
};

Expected expected(const BoxCase& box) {
  const std::array<AxisLines, 3> lines{
      AxisLines::graded(box.columns, box.box[0], box.box[3], box.grades[0]),
      AxisLines::graded(box.rows, box.box[1], box.box[4], box.grades[1]),
      AxisLines::graded(box.layers, box.box[2], box.box[5], box.grades[2])};
  const std::array<std::int64_t, 3> nodes{box.columns + 1, box.rows + 1, box.layers + 1};
  std::array<std::int64_t, 3> stride{};
  std::int64_t next = 1;
  for (const char axis : std::string(box.order)) {
    const auto index = static_cast<std::size_t>(axis - 'x');
    stride.at(index) = next;
    next *= nodes.at(index);
  }
  const auto point = [&stride](std::int64_t i, std::int64_t j, std::int64_t k) {
    return i * stride[0] + j * stride[1] + k * stride[2];
  };
  Expected result;
  result.points.resize(static_cast<std::size_t>(next));
  for (std::int64_t k = 0; k < nodes[2]; ++k) {
    for (std::int64_t j = 0; j < nodes[1]; ++j) {
      for (std::int64_t i = 0; i < nodes[0]; ++i) {
        result.points[static_cast<std::size_t>(point(i, j, k))] = {lines[0][i], lines[1][j],
                                                                   lines[2][k]};
      }
    }
  }
  for (std::int64_t k = 0; k < box.layers; ++k) {
    for (std::int64_t j = 0; j < box.rows; ++j) {
      for (std::int64_t i = 0; i < box.columns; ++i) {
        result.corners.push_back({point(i, j, k), point(i + 1, j, k), point(i + 1, j + 1, k),
                                  point(i, j + 1, k), point(i, j, k + 1), point(i + 1, j, k + 1),
                                  point(i + 1, j + 1, k + 1), point(i, j + 1, k + 1)});
      }
    }
  }
  return result;
}

double parsed(const std::string& word) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  EXPECT_TRUE(error == std::errc{} && end == word.data() + word.size()) << word;
  return value;
}

// grid_read_back.py's points and hexahedra.
Expected parse(const std::string& text) {
  std::istringstream in(text);
  Expected read;
  std::string word;
  std::size_t count = 0;
  in >> word >> count;
  EXPECT_EQ(word, "points");
  for (std::size_t k = 0; k < count; ++k) {
    std::array<std::string, 3> xyz;
    in >> xyz[0] >> xyz[1] >> xyz[2];
    read.points.push_back({parsed(xyz[0]), parsed(xyz[1]), parsed(xyz[2])});
  }
  in >> word >> count;
  EXPECT_EQ(word, "hexahedra");
  for (std::size_t k = 0; k < count && in; ++k) {
    std::array<std::int64_t, 8>& corners = read.corners.emplace_back();
    for (std::int64_t& corner : corners) {
      in >> corner;
    }
  }
  EXPECT_TRUE(in) << "the read-back ended early";
  return read;
}

Point3 minus(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

double determinant(const Point3& a, const Point3& b, const Point3& c) {
  return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
         a.z * (b.x * c.y - b.y * c.x);
}

// Each corner's three edges, in the order that makes a right-handed frame in a cell of positive
// volume (VTK's, Gmsh's and Abaqus's hexahedron): the Jacobian at every corner.
constexpr std::array<std::array<std::size_t, 3>, 8> cornerEdges{
    {{1, 3, 4}, {2, 0, 5}, {3, 1, 6}, {0, 2, 7}, {7, 5, 0}, {4, 6, 1}, {5, 7, 2}, {6, 4, 3}}};

class ReadBoxByMeshio : public ::testing::TestWithParam<BoxCase> {};

// Every node where its number puts it and every hexahedron's corners in order, with a positive
// Jacobian at each corner, and the cells' volumes filling the box.
TEST_P(ReadBoxByMeshio, EveryFormatHoldsTheBoxsCornersInOrderWithPositiveVolume) {
  const BoxCase& box = GetParam();
  const Expected wanted = expected(box);
  const double boxVolume =
      (box.box[3] - box.box[0]) * (box.box[4] - box.box[1]) * (box.box[5] - box.box[2]);
  // Both Gmsh versions are .msh files: one run each.
  const std::vector<std::vector<std::string>> files{{"m.vtu"},
                                                    {"binary.vtu", "--binary"},
                                                    {"m.vtk"},
                                                    {"binary.vtk", "--binary"},
                                                    {"m.msh"},
                                                    {"binary.msh", "--binary"},
                                                    {"v2.msh", "--format", "msh2"},
                                                    {"m.inp"}};
  for (const std::vector<std::string>& file : files) {
    SCOPED_TRACE(file.back());
    ScratchFolder scratch;
    std::vector<std::string> arguments{std::to_string(box.rows),
                                       std::to_string(box.columns),
                                       std::to_string(box.layers),
                                       "--quiet",
                                       "-o",
                                       scratch / file.front()};
    arguments.insert(arguments.end(), file.begin() + 1, file.end());
    arguments.insert(arguments.end(), box.options.begin(), box.options.end());
    const Finished written = runGrid(arguments);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const Finished read =
        runGrid({RECTMESH_READ_BACK, scratch / file.front()}, Output::Pipe, "/usr/bin/python3");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const Expected back = parse(read.out);

    ASSERT_EQ(back.points.size(), wanted.points.size());
    for (std::size_t node = 0; node < wanted.points.size(); ++node) {
      EXPECT_TRUE(back.points[node].x == wanted.points[node].x &&
                  back.points[node].y == wanted.points[node].y &&
                  back.points[node].z == wanted.points[node].z)
          << "node " << node + 1 << " at " << back.points[node].x << ", " << back.points[node].y
          << ", " << back.points[node].z;
    }
    ASSERT_EQ(back.corners.size(), wanted.corners.size());
    double volume = 0.0;
    for (std::size_t element = 0; element < wanted.corners.size(); ++element) {
      const std::array<std::int64_t, 8>& corners = back.corners[element];
      ASSERT_EQ(corners, wanted.corners[element]) << "element " << element + 1;
      std::array<Point3, 8> at{};
      for (std::size_t corner = 0; corner < 8; ++corner) {
        at.at(corner) = back.points.at(static_cast<std::size_t>(corners.at(corner)));
      }
      for (std::size_t corner = 0; corner < 8; ++corner) {
        const auto& [a, b, c] = cornerEdges.at(corner);
        EXPECT_GT(determinant(minus(at.at(a), at.at(corner)), minus(at.at(b), at.at(corner)),
                              minus(at.at(c), at.at(corner))),
                  0.0)
            << "element " << element + 1 << " corner " << corner;
      }
      // The cells are bricks: the Jacobian at a corner is the volume.
      volume += determinant(minus(at[1], at[0]), minus(at[3], at[0]), minus(at[4], at[0]));
    }
    EXPECT_NEAR(volume, boxVolume, 1e-12 * boxVolume);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grid, ReadBoxByMeshio,
    ::testing::Values(
        BoxCase{"UnitCells", 2, 3, 4, "xyz", {0, 0, 0, 3, 2, 4}, {1, 1, 1}, {}},
        BoxCase{"ZyxOrder", 2, 3, 4, "zyx", {0, 0, 0, 3, 2, 4}, {1, 1, 1}, {"--rule", "zyx"}},
        // The fewest cells (x) fastest, the most (y) slowest.
        BoxCase{
            "Narrowest", 4, 1, 2, "xzy", {0, 0, 0, 1, 4, 2}, {1, 1, 1}, {"--rule", "narrowest"}},
        BoxCase{"GradedNegativeBox",
                3,
                4,
                2,
                "yzx",
                {-1, -2, -0.5, 1, 0.5, 2.5},
                {1.5, 0.75, 1.25},
                {"--rule", "yzx", "--box=-1,-2,-0.5,1,0.5,2.5", "--grade", "1.5,0.75,1.25"}}),
    [](const ::testing::TestParamInfo<BoxCase>& param) { return std::string(param.param.name); });

// Gmsh reads every version of a box's file whole, with the six faces' quadrilaterals beside the
// hexahedra, and finds nothing wrong in it.
TEST(GridReaders, GmshChecksEveryVersionOfABox) {
  for (const std::vector<std::string>& version :
       std::vector<std::vector<std::string>>{{}, {"--binary"}, {"--format", "msh2"}}) {
    SCOPED_TRACE(version.empty() ? "4.1" : version.back());
    ScratchFolder scratch;
    std::vector<std::string> arguments{"2",   "3",       "4",         "--quiet", "--rule",
                                       "yxz", "--grade", "1.2,1,0.9", "-o",      scratch / "m.msh"};
    arguments.insert(arguments.end(), version.begin(), version.end());
    ASSERT_EQ(runGrid(arguments).exitCode, 0);
    const Finished check = runGrid({"-check", scratch / "m.msh"}, Output::Pipe, "/usr/bin/gmsh");
    const std::string said = check.out + check.err;
    EXPECT_EQ(check.exitCode, 0) << said << " (gmsh is Debian's gmsh)";
    EXPECT_EQ(said.find("Error"), std::string::npos) << said;
    EXPECT_EQ(said.find("Warning"), std::string::npos) << said;
    // 3 x 4 x 5 nodes; 24 hexahedra and 2 (3 x 4 + 2 x 4 + 2 x 3) face quadrilaterals.
    EXPECT_NE(said.find("Info    : 60 nodes\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Info    : 76 elements\n"), std::string::npos) << said;
  }
}

struct ThreadedBox {
  const char* name;
  const char* file;
  std::vector<std::string> options;
};

void PrintTo(const ThreadedBox& file, std::ostream* out) { *out << file.name; }

class BoxThreadedRun : public ::testing::TestWithParam<ThreadedBox> {};

// A box of many blocks, graded so that no two lines repeat, numbered by an order that is not the
// elements': the file is the same byte for byte whether one thread formats it or eight.
TEST_P(BoxThreadedRun, WritesTheSameBytesAsOneThread) {
  ScratchFolder scratch;
  std::map<std::string, std::string> written;
  for (const char* threads : {"1", "8"}) {
    std::vector<std::string> arguments{
        "40",      "50",        "60",    "--grade", "1.001,0.999,1.002",      "--rule", "yzx",
        "--quiet", "--threads", threads, "-o",      scratch / GetParam().file};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const Finished run = runGrid(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    written[threads] = readWhole(scratch / GetParam().file);
  }
  EXPECT_GT(written["1"].size(), std::size_t{1} << 22) << "smaller than a few blocks";
  EXPECT_TRUE(written["8"] == written["1"]) << "8 threads differ from 1";
}

INSTANTIATE_TEST_SUITE_P(Grid, BoxThreadedRun,
                         ::testing::Values(ThreadedBox{"Vtu", "m.vtu", {}},
                                           ThreadedBox{"VtuBinary", "m.vtu", {"--binary"}},
                                           ThreadedBox{"Vtk", "m.vtk", {}},
                                           ThreadedBox{"VtkBinary", "m.vtk", {"--binary"}},
                                           ThreadedBox{"Msh", "m.msh", {}},
                                           ThreadedBox{"MshBinary", "m.msh", {"--binary"}},
                                           ThreadedBox{"Msh2", "m.msh", {"--format", "msh2"}},
                                           ThreadedBox{"Inp", "m.inp", {}}),
                         [](const ::testing::TestParamInfo<ThreadedBox>& param) {
                           return std::string(param.param.name);
                         });

// A box's set is written as a rectangle's, its pieces side by side, each with its share of the
// threads: cut along all three axes and numbered by an order that is not the elements', the
// files are the same byte for byte whatever the threads. (check_pieces.py reads such sets back.)
TEST(GridBoxFiles, ASetOfABoxIsTheSameWhateverTheThreads) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    std::map<std::string, std::map<std::string, std::string>> written;
    for (const char* threads : {"1", "3", "16"}) {
      ScratchFolder scratch;
      std::vector<std::string> arguments{
          "40",        "50",    "60",      "--grade",           "1.001,0.999,1.002",
          "--rule",    "zxy",   "--quiet", "--parts",           "12",
          "--threads", threads, "-o",      scratch / "set.pvtu"};
      if (binary) {
        arguments.emplace_back("--binary");
      }
      const Finished run = runGrid(arguments);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      written[threads] = folderContents(scratch.path());
    }
    ASSERT_EQ(written["1"].size(), 13U);
    EXPECT_NE(written["1"]["set.pvtu"].find("<Piece Source=\"set_11.vtu\"/>"), std::string::npos);
    EXPECT_NE(written["1"]["set_11.vtu"].find("NumberOfCells=\"10000\""), std::string::npos);
    EXPECT_GT(written["1"]["set_11.vtu"].size(), std::size_t{1} << 19) << "smaller than a block";
    EXPECT_TRUE(written["3"] == written["1"]) << "3 threads differ from 1";
    EXPECT_TRUE(written["16"] == written["1"]) << "16 threads differ from 1";
  }
}

}  // namespace
}  // namespace rectmesh::test
