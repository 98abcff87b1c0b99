// rectmesh-grid's command line read in process, for sizes no test may write: a mesh beyond 2^31
// nodes is taken for the formats whose numbers hold it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/mesh_format.hpp>

#include "grid_options.hpp"

namespace rectmesh::test {
namespace {

// Puts the program's name in front, as in argv, so the tests list only what follows it. The vector
// is taken by value, so the insertion changes this function's own copy.
grid::CommandLine parsed(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "rectmesh-grid");
  return grid::parseCommandLine(arguments);
}

// One accepted command line; name becomes the suffix of the test's name, so it must be unique in
// the suite and made of letters, digits or underscores.
struct LargeMesh {
  const char* name;
  std::vector<const char*> arguments;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the raw bytes
// of the parameter.
void PrintTo(const LargeMesh& mesh, std::ostream* out) { *out << mesh.name; }

class LargeMeshAccepted : public ::testing::TestWithParam<LargeMesh> {};

TEST_P(LargeMeshAccepted, ForAFormatOfSixtyFourBitNumbers) {
  const grid::CommandLine line = parsed(GetParam().arguments);
  // ASSERT rather than EXPECT, as the std::get below would throw on a refusal. The streamed
  // message is evaluated only on failure, so it does not ask for an EarlyExit when options are
  // held.
  ASSERT_TRUE(std::holds_alternative<grid::GridOptions>(line))
      << std::get<grid::EarlyExit>(line).standardError;
  const auto& options = std::get<grid::GridOptions>(line);
  EXPECT_EQ(options.rows, 50000);
  // Nodes are one more than elements along each side: 50001 x 50001 = 2500100001, above 2^31 =
  // 2147483648.
  EXPECT_GT((options.rows + 1) * (options.columns + 1), std::int64_t{1} << 31);
}

// Each case keeps 50000 as its first size, which the test checks as rows. NoOutput names neither a
// format nor a file, so the size must also pass with the defaults.
INSTANTIATE_TEST_SUITE_P(
    Grid, LargeMeshAccepted,
    ::testing::Values(LargeMesh{"Vtu", {"50000", "50000", "-o", "/dev/null", "--format", "vtu"}},
                      LargeMesh{"Msh", {"50000", "50000", "-o", "/dev/null", "--format", "msh"}},
                      // Beyond 32 bits along one axis.
                      LargeMesh{"VtuThin", {"50000", "5000000000", "--format", "vtu", "-o", "-"}},
                      LargeMesh{"NoOutput", {"50000", "50000"}}),
    [](const ::testing::TestParamInfo<LargeMesh>& param) { return std::string(param.param.name); });

TEST(GridOptions, TheSameSizeIsRefusedForLegacyVtkNamingItsLimit) {
  const grid::CommandLine line = parsed({"50000", "50000", "--format", "vtk", "-o", "/dev/null"});
  ASSERT_TRUE(std::holds_alternative<grid::EarlyExit>(line));
  const auto& refusal = std::get<grid::EarlyExit>(line);
  EXPECT_EQ(refusal.status, 2);
  // Only the first line is compared, so further lines may change freely; with no newline, find
  // gives npos and substr keeps the whole text.
  EXPECT_EQ(refusal.standardError.substr(0, refusal.standardError.find('\n')),
            "rectmesh-grid: -o /dev/null: vtk: a 50000 x 50000 mesh has 2500100001 nodes, more "
            "than 2147483647: legacy VTK files hold 32-bit integers");
}

// X0,Y0,Z0,X1,Y1,Z1 and GX,GY,GZ each reach their own axis: the summary could not tell a swap.
TEST(GridOptions, ABoxsCornersAndGradesReachTheirAxes) {
  const grid::CommandLine line =
      parsed({"2", "3", "4", "--box", "-1,-2,-3,1,2,3", "--grade", "1.5,2,2.5", "--rule", "zxy"});
  ASSERT_TRUE(std::holds_alternative<grid::GridOptions>(line))
      << std::get<grid::EarlyExit>(line).standardError;
  const auto& options = std::get<grid::GridOptions>(line);
  EXPECT_TRUE(options.hexahedra());
  EXPECT_EQ(options.rows, 2);
  EXPECT_EQ(options.columns, 3);
  EXPECT_EQ(options.layers, 4);
  EXPECT_EQ(options.box.x0, -1.0);
  EXPECT_EQ(options.box.y0, -2.0);
  EXPECT_EQ(options.depth.z0, -3.0);
  EXPECT_EQ(options.box.x1, 1.0);
  EXPECT_EQ(options.box.y1, 2.0);
  EXPECT_EQ(options.depth.z1, 3.0);
  EXPECT_EQ(options.gradeX, 1.5);
  EXPECT_EQ(options.gradeY, 2.0);
  EXPECT_EQ(options.depth.gradeZ, 2.5);
  EXPECT_EQ(options.order, AxisOrder::Zxy);
}

// Unit cells along every axis, numbered x fastest; a rectangle stays a rectangle.
TEST(GridOptions, ABoxDefaultsToUnitCellsAndTheXyzOrder) {
  const auto box = std::get<grid::GridOptions>(parsed({"2", "3", "4"}));
  EXPECT_EQ(box.box.x1, 3.0);
  EXPECT_EQ(box.box.y1, 2.0);
  EXPECT_EQ(box.depth.z0, 0.0);
  EXPECT_EQ(box.depth.z1, 4.0);
  EXPECT_EQ(box.depth.gradeZ, 1.0);
  EXPECT_EQ(box.order, AxisOrder::Xyz);
  const auto rectangle = std::get<grid::GridOptions>(parsed({"2", "3"}));
  EXPECT_FALSE(rectangle.hexahedra());
  EXPECT_EQ(rectangle.order, AxisOrder::Rows);
}

// Without --cells a rectangle is of quadrilaterals and a box of hexahedra; with it every mesh type
// of the cells' table is taken by its name in any case for the sizes of its dimension, listed in
// the usage of that dimension, and the other dimension's sizes refuse it.
TEST(GridOptions, EveryCellTypeIsTakenInAnyCaseForTheSizesOfItsDimension) {
  EXPECT_EQ(std::get<grid::GridOptions>(parsed({"2", "3"})).cellType, CellType::Quad);
  EXPECT_EQ(std::get<grid::GridOptions>(parsed({"2", "3", "4"})).cellType, CellType::Hexahedron);
  const std::string help = std::get<grid::EarlyExit>(parsed({"--help"})).standardOutput;
  std::array<std::string, 2> usage;
  for (std::size_t at = help.find("[--cells "), line = 0; at != std::string::npos && line < 2;
       at = help.find("[--cells ", at + 1), ++line) {
    usage.at(line) = help.substr(at + 9, help.find(']', at) - at - 9) + "|";
  }
  for (const CellType type : MeshCellTypes) {
    const std::string name(cellInfo(type).name);
    SCOPED_TRACE(name);
    const bool box = cellInfo(type).dimension == 3;
    EXPECT_NE(usage.at(box ? 1 : 0).find(name + "|"), std::string::npos) << help;
    EXPECT_EQ(usage.at(box ? 0 : 1).find(name + "|"), std::string::npos) << help;
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char letter) { return static_cast<char>(std::toupper(letter)); });
    std::string mixed = name;
    mixed.front() = upper.front();
    for (const std::string& typed : {name, upper, mixed}) {
      std::vector<const char*> arguments{"2", "3"};
      if (box) {
        arguments.push_back("4");
      }
      arguments.insert(arguments.end(), {"--cells", typed.c_str(), "-o", "-", "--format", "vtu"});
      const grid::CommandLine line = parsed(arguments);
      ASSERT_TRUE(std::holds_alternative<grid::GridOptions>(line))
          << typed << ": " << std::get<grid::EarlyExit>(line).standardError;
      EXPECT_EQ(std::get<grid::GridOptions>(line).cellType, type) << typed;
      const grid::CommandLine other =
          parsed(box ? std::vector<const char*>{"2", "3", "--cells", typed.c_str()}
                     : std::vector<const char*>{"2", "3", "4", "--cells", typed.c_str()});
      ASSERT_TRUE(std::holds_alternative<grid::EarlyExit>(other)) << typed;
      EXPECT_EQ(std::get<grid::EarlyExit>(other).status, 2);
      EXPECT_EQ(std::get<grid::EarlyExit>(other).standardError.rfind(
                    "rectmesh-grid: --cells: '" + typed + "' cells fill a ", 0),
                0U)
          << std::get<grid::EarlyExit>(other).standardError;
    }
  }
}

// A second-order cell has twice the nodes along each axis less one: a size whose quadrilaterals'
// nodes 64 bits count is refused for quad9 naming the sizes.
TEST(GridOptions, SecondOrderNodesBeyondSixtyFourBitsAreRefused) {
  const char* const size = "3037000498";  // (n + 1)^2 fits 63 bits, (2n + 1)^2 does not
  EXPECT_TRUE(std::holds_alternative<grid::GridOptions>(parsed({size, size})));
  const grid::CommandLine line = parsed({size, size, "--cells", "quad9"});
  ASSERT_TRUE(std::holds_alternative<grid::EarlyExit>(line));
  EXPECT_EQ(std::get<grid::EarlyExit>(line).standardError,
            "rectmesh-grid: ROWS COLUMNS: 3037000498 x 3037000498 elements have more nodes than "
            "64-bit numbers count\nTry 'rectmesh-grid --help' for more information.\n");
}

TEST(GridOptions, ThreadsDefaultToTheMachinesCoresAndTakeAnyCountGiven) {
  const auto defaults = std::get<grid::GridOptions>(parsed({"2", "3"}));
  EXPECT_EQ(defaults.threads, std::max(1U, std::thread::hardware_concurrency()));
  EXPECT_FALSE(defaults.threadsGiven) << "the cores are a budget each file takes its share of";
  for (const auto& [text, count] :
       std::array{std::pair{"1", 1U}, std::pair{"8", 8U}, std::pair{"1024", 1024U}}) {
    const auto options = std::get<grid::GridOptions>(parsed({"2", "3", "--threads", text}));
    EXPECT_EQ(options.threads, count) << text;
    EXPECT_TRUE(options.threadsGiven) << text << ": the user's count, every file's";
  }
  EXPECT_EQ(std::get<grid::GridOptions>(parsed({"2", "3", "--threads=2"})).threads, 2U);
}

// The formats the command line takes are the library's table's: each row's name (in any case)
// for -o - and its extension for a file, in --help's usage, its -o list and its --format list;
// --binary takes the rows that have a binary form and refuses a command line of the others.
TEST(GridOptions, EveryFormatOfTheTableIsTakenAndTold) {
  const grid::CommandLine helpLine = parsed({"--help"});
  ASSERT_TRUE(std::holds_alternative<grid::EarlyExit>(helpLine));
  const std::string help = std::get<grid::EarlyExit>(helpLine).standardOutput;
  // The usage's --format NAME list, name by name.
  const std::string usage = "[--format ";
  const std::size_t start = help.find(usage) + usage.size();
  ASSERT_NE(start, std::string::npos + usage.size()) << help;
  std::string listedNames = help.substr(start, help.find(']', start) - start) + "|";
  std::vector<std::string> usageNames;
  for (std::size_t bar = listedNames.find('|'); bar != std::string::npos;
       bar = listedNames.find('|')) {
    usageNames.push_back(listedNames.substr(0, bar));
    listedNames.erase(0, bar + 1);
  }
  ASSERT_EQ(usageNames.size(), io::formatTable().size()) << help;
  std::size_t rowIndex = 0;
  for (const io::FormatInfo& row : io::formatTable()) {
    const std::string name(row.name);
    SCOPED_TRACE(name);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char letter) { return static_cast<char>(std::toupper(letter)); });
    // A format written by name is refused standard output (see RefusedCommandLine).
    const char* const output = io::writesNamedFiles(row.format) ? "mesh.out" : "-";
    for (const std::string& typed : {name, upper}) {
      const grid::CommandLine line = parsed({"2", "3", "-o", output, "--format", typed.c_str()});
      ASSERT_TRUE(std::holds_alternative<grid::GridOptions>(line))
          << std::get<grid::EarlyExit>(line).standardError;
      EXPECT_EQ(std::get<grid::GridOptions>(line).outputs.at(0).format, row.format);
    }
    const std::string file = "mesh." + std::string(row.extension);
    const grid::CommandLine byExtension = parsed({"2", "3", "4", "-o", file.c_str()});
    ASSERT_TRUE(std::holds_alternative<grid::GridOptions>(byExtension))
        << std::get<grid::EarlyExit>(byExtension).standardError;
    EXPECT_EQ(std::get<grid::GridOptions>(byExtension).outputs.at(0).format,
              io::formatFromPath(file));
    EXPECT_EQ(usageNames.at(rowIndex++), name);
    EXPECT_NE(help.find("." + std::string(row.extension) + ","), std::string::npos) << help;
    const grid::CommandLine binary =
        parsed({"2", "3", "-o", output, "--format", name.c_str(), "--binary"});
    EXPECT_EQ(std::holds_alternative<grid::GridOptions>(binary), io::hasBinaryForm(row.format));
    if (!row.binaryForm.empty()) {
      EXPECT_NE(help.find(std::string(row.binaryForm)), std::string::npos) << help;
    }
  }
}

// Before anything is built, the first output whose format cannot hold the mesh's cells is
// refused, naming it and its format; every format holds today's quadrilaterals and hexahedra.
TEST(GridOptions, AFormatThatCannotHoldTheCellsIsRefused) {
  const std::vector<grid::OutputTarget> outputs{
      {"a.vtu", io::Format::Vtu}, {"b.inp", io::Format::Inp}, {"c.svg", io::Format::Svg}};
  EXPECT_EQ(grid::cellTypeRefusal(outputs, CellType::Quad), std::nullopt);
  EXPECT_EQ(grid::cellTypeRefusal(outputs, CellType::Hexahedron), std::nullopt);
  EXPECT_EQ(grid::cellTypeRefusal(outputs, CellType::Tetra),
            "-o c.svg: svg files cannot hold tetra cells");
  EXPECT_EQ(grid::cellTypeRefusal(outputs, CellType::Quad9),
            "-o b.inp: inp files cannot hold quad9 cells");
  EXPECT_EQ(grid::cellTypeRefusal(std::span(outputs).first(1), CellType::Hexahedron27),
            std::nullopt);
  for (const io::FormatInfo& row : io::formatTable()) {
    const grid::OutputTarget one{"mesh", row.format};
    for (const CellType type : MeshCellTypes) {
      EXPECT_EQ(grid::cellTypeRefusal(std::span(&one, 1), type).has_value(),
                !io::holdsCellType(row.format, type))
          << row.name << " " << cellInfo(type).name;
    }
  }
}

}  // namespace
}  // namespace rectmesh::test
