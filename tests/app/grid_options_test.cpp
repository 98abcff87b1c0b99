// rectmesh-grid's command line read in process, for sizes no test may write: a mesh beyond 2^31
// nodes is taken for the formats whose numbers hold it.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "grid_options.hpp"

namespace rectmesh::test {
namespace {

grid::CommandLine parsed(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "rectmesh-grid");
  return grid::parseCommandLine(arguments);
}

struct LargeMesh {
  const char* name;
  std::vector<const char*> arguments;
};

void PrintTo(const LargeMesh& mesh, std::ostream* out) { *out << mesh.name; }

class LargeMeshAccepted : public ::testing::TestWithParam<LargeMesh> {};

TEST_P(LargeMeshAccepted, ForAFormatOfSixtyFourBitNumbers) {
  const grid::CommandLine line = parsed(GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<grid::GridOptions>(line))
      << std::get<grid::EarlyExit>(line).standardError;
  const auto& options = std::get<grid::GridOptions>(line);
  EXPECT_EQ(options.rows, 50000);
  EXPECT_GT((options.rows + 1) * (options.columns + 1), std::int64_t{1} << 31);
}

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

TEST(GridOptions, ThreadsDefaultToTheMachinesCoresAndTakeAnyCountGiven) {
  const auto defaults = std::get<grid::GridOptions>(parsed({"2", "3"}));
  EXPECT_EQ(defaults.threads, std::max(1U, std::thread::hardware_concurrency()));
  for (const auto& [text, count] :
       std::array{std::pair{"1", 1U}, std::pair{"8", 8U}, std::pair{"1024", 1024U}}) {
    const auto options = std::get<grid::GridOptions>(parsed({"2", "3", "--threads", text}));
    EXPECT_EQ(options.threads, count) << text;
  }
  EXPECT_EQ(std::get<grid::GridOptions>(parsed({"2", "3", "--threads=2"})).threads, 2U);
}

}  // namespace
}  // namespace rectmesh::test
