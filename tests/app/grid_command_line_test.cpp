// rectmesh-grid's command line end to end: every refusal, help, version and the summary.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rectmesh/version.hpp>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

struct Refused {
  const char* name;
  std::vector<std::string> arguments;
  std::string named;  // the argument the message must name
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

// Every refusal also names an existing file among its outputs where it can: it must stay as it
// was, and nothing may appear beside it.
TEST_P(RefusedCommandLine, ExitsTwoNamingTheArgumentAndTouchesNoFile) {
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtu", "old");
  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    arguments.push_back(argument == "DIR/kept.vtu"   ? scratch / "kept.vtu"
                        : argument == "DIR/mesh.txt" ? scratch / "mesh.txt"
                                                     : argument);
  }
  const Finished run = runGrid(arguments);

  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string firstLine = run.err.substr(0, run.err.find('\n'));
  EXPECT_EQ(firstLine.rfind("rectmesh-grid: ", 0), 0U) << run.err;
  EXPECT_NE(firstLine.find(GetParam().named), std::string::npos)
      << "the message does not name " << GetParam().named << ": " << firstLine;
  EXPECT_NE(run.err.find("Usage: rectmesh-grid ROWS COLUMNS"), std::string::npos) << run.err;
  EXPECT_EQ(folderContents(scratch.path()),
            (std::map<std::string, std::string>{{"kept.vtu", "old"}}));
}

const std::string kept = "DIR/kept.vtu";

INSTANTIATE_TEST_SUITE_P(
    Grid, RefusedCommandLine,
    ::testing::Values(
        Refused{"NoArguments", {}, "ROWS"}, Refused{"MissingRows", {"-o", kept}, "ROWS"},
        Refused{"MissingColumns", {"2", "-o", kept}, "COLUMNS"},
        Refused{"ExtraArgument", {"2", "3", "4", "-o", kept}, "4"},
        Refused{"NonNumericRows", {"two", "3", "-o", kept}, "ROWS"},
        Refused{"NonNumericColumns", {"2", "3x", "-o", kept}, "COLUMNS"},
        Refused{"EmptyRows", {"", "3", "-o", kept}, "ROWS"},
        Refused{"HexadecimalRows", {"0x10", "3", "-o", kept}, "ROWS"},
        Refused{"ZeroRows", {"0", "3", "-o", kept}, "ROWS"},
        Refused{"ZeroColumns", {"2", "0", "-o", kept}, "COLUMNS"},
        Refused{"NegativeRows", {"-2", "3", "-o", kept}, "ROWS"},
        Refused{"NegativeColumns", {"2", "-3", "-o", kept}, "COLUMNS"},
        Refused{"FractionalColumns", {"2", "1.5", "-o", kept}, "COLUMNS"},
        Refused{"OutOfRange", {"2", "99999999999999999999", "-o", kept}, "COLUMNS"},
        Refused{"Beyond32Bits", {"3000000000", "2", "-o", kept}, "ROWS"},
        Refused{"NodeOverflow", {"46340", "46340", "-o", kept}, "ROWS COLUMNS"},
        Refused{"NodeOverflowThin", {"1", "1073741824", "-o", kept}, "ROWS COLUMNS"},
        Refused{"UnknownRule", {"2", "3", "--rule", "diagonal", "-o", kept}, "--rule"},
        Refused{"UnknownFormat", {"2", "3", "--format", "stl", "-o", kept}, "--format"},
        Refused{"UpperCaseFormat", {"2", "3", "--format", "VTU", "-o", kept}, "--format"},
        Refused{"UnknownOption", {"2", "3", "--colour", "-o", kept}, "--colour"},
        Refused{"OptionWithoutValue", {"2", "3", "-o", kept, "--rule"}, "--rule"},
        Refused{"BoxThreeNumbers", {"2", "3", "--box", "0,0,1", "-o", kept}, "--box"},
        Refused{"BoxFiveNumbers", {"2", "3", "--box", "0,0,1,1,1", "-o", kept}, "--box"},
        Refused{"BoxEmptyNumber", {"2", "3", "--box", "0,,1,1", "-o", kept}, "--box"},
        Refused{"BoxWord", {"2", "3", "--box", "0,0,one,1", "-o", kept}, "--box"},
        Refused{"BoxInfinite", {"2", "3", "--box", "0,0,inf,1", "-o", kept}, "--box"},
        Refused{"BoxNegativeInfinite", {"2", "3", "--box", "-inf,0,1,1", "-o", kept}, "--box"},
        Refused{"BoxNan", {"2", "3", "--box=nan,0,1,1", "-o", kept}, "--box"},
        Refused{"BoxOverflow", {"2", "3", "--box", "0,0,1e999,1", "-o", kept}, "--box"},
        Refused{"BoxNoWidth", {"2", "3", "--box", "1,0,1,1", "-o", kept}, "--box"},
        Refused{"BoxUpsideDown", {"2", "3", "--box", "0,1,1,0", "-o", kept}, "--box"},
        Refused{"GradeZero", {"2", "3", "--grade", "0,1", "-o", kept}, "--grade"},
        Refused{"GradeNegative", {"2", "3", "--grade", "1,-2", "-o", kept}, "--grade"},
        Refused{"GradeInfinite", {"2", "3", "--grade", "inf,1", "-o", kept}, "--grade"},
        Refused{"GradeNan", {"2", "3", "--grade=1,nan", "-o", kept}, "--grade"},
        Refused{"GradeOneNumber", {"2", "3", "--grade", "2", "-o", kept}, "--grade"},
        Refused{"StandardOutputWithoutFormat", {"2", "3", "-o", "-", "-o", kept}, "-o -"},
        Refused{"TwoStandardOutputs", {"2", "3", "--format", "vtk", "-o", "-", "-o", "-"}, "-o -"},
        Refused{"ExtensionNamesNoFormat", {"2", "3", "-o", "DIR/mesh.txt", "-o", kept}, "mesh.txt"},
        Refused{"EmptyFileName", {"2", "3", "-o", "", "-o", kept}, "-o"},
        Refused{"SameOutputTwice", {"2", "3", "-o", kept, "-o", kept}, "kept.vtu"},
        Refused{
            "BinaryWithoutVtu", {"2", "3", "--binary", "-o", "-", "--format", "vtk"}, "--binary"}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

TEST(GridCommandLine, HelpPrintsTheUsageAndALinePerOption) {
  const Finished run = runGrid({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Usage: rectmesh-grid ROWS COLUMNS [-o FILE]..."), std::string::npos);
  for (const char* option :
       {"ROWS ", "COLUMNS ", "-o,--output FILE", "--format NAME", "--rule NAME",
        "--box X0,Y0,X1,Y1", "--grade GX,GY", "--binary", "--quiet", "-h,--help", "--version"}) {
    EXPECT_NE(run.out.find("\n  " + std::string(option)), std::string::npos)
        << "no line for " << option << " in\n"
        << run.out;
  }
}

TEST(GridCommandLine, HelpWinsOverTheRestOfTheCommandLine) {
  const Finished run = runGrid({"0", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, runGrid({"--help"}).out);
}

TEST(GridCommandLine, VersionPrintsTheLibrarysVersion) {
  const Finished run = runGrid({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::string("rectmesh-grid ") + VersionString + "\n");
}

// The closed form of the row rule's profile over rows × columns elements: a bottom-row node
// reaches back one node (except the first), any higher node to the element below on its left,
// columns + 2 back (a row's first node columns + 1).
std::int64_t rowRuleProfile(std::int64_t rows, std::int64_t columns) {
  return columns + rows * ((columns + 1) + columns * (columns + 2));
}

struct Summary {
  std::int32_t rows;
  std::int32_t columns;
  std::string rule;
  std::string chosen;
  std::int64_t bandwidth;
  std::int64_t profile;
};

void PrintTo(const Summary& summary, std::ostream* out) {
  *out << summary.rows << "x" << summary.columns << " " << summary.rule;
}

class GridSummary : public ::testing::TestWithParam<Summary> {};

TEST_P(GridSummary, ListsTheFiguresOfTheRuleThatNumberedTheMesh) {
  ScratchFolder scratch;
  const Summary& expected = GetParam();
  const Finished run =
      runGrid({std::to_string(expected.rows), std::to_string(expected.columns), "--rule",
               expected.rule, "-o", scratch / "a.vtu", "-o", scratch / "b.msh"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::int64_t elements = std::int64_t{expected.rows} * expected.columns;
  const std::int64_t nodes = (std::int64_t{expected.rows} + 1) * (expected.columns + 1);
  EXPECT_EQ(run.out, "elements: " + std::to_string(elements) + "\nnodes: " + std::to_string(nodes) +
                         "\nrule: " + expected.chosen +
                         "\nbandwidth: " + std::to_string(expected.bandwidth) +
                         "\nprofile: " + std::to_string(expected.profile) +
                         "\nwrote: " + scratch / "a.vtu" + "\nwrote: " + scratch / "b.msh" + "\n");
  EXPECT_EQ(folderContents(scratch.path()).size(), 2U);
}

// The column rule numbers the transposed mesh as the row rule would.
INSTANTIATE_TEST_SUITE_P(
    Grid, GridSummary,
    ::testing::Values(Summary{2, 3, "rows", "rows", 5, 41},
                      Summary{2, 3, "columns", "columns", 4, rowRuleProfile(3, 2)},
                      Summary{2, 3, "narrowest", "columns", 4, rowRuleProfile(3, 2)},
                      Summary{7, 4, "narrowest", "rows", 6, rowRuleProfile(7, 4)},
                      Summary{5, 5, "narrowest", "rows", 7, rowRuleProfile(5, 5)},
                      Summary{1, 1, "columns", "columns", 3, rowRuleProfile(1, 1)},
                      Summary{40, 3, "rows", "rows", 5, rowRuleProfile(40, 3)}),
    [](const ::testing::TestParamInfo<Summary>& param) {
      return std::to_string(param.param.rows) + "x" + std::to_string(param.param.columns) + "_" +
             param.param.rule;
    });

TEST(GridCommandLine, RowsIsTheDefaultRule) {
  const Finished run = runGrid({"2", "3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "elements: 6\nnodes: 12\nrule: rows\nbandwidth: 5\nprofile: 41\n");
}

TEST(GridCommandLine, NegativeBoxCornersAreTypedAsUsersTypeThem) {
  for (const std::vector<std::string>& box : {std::vector<std::string>{"--box", "-1,-1,1,1"},
                                              {"--box=-1,-1,1,1"},
                                              {"--box", "-.5,-1e-3,+.5,2"}}) {
    std::vector<std::string> arguments{"2", "3", "--quiet"};
    arguments.insert(arguments.end(), box.begin(), box.end());
    const Finished run = runGrid(arguments);
    EXPECT_EQ(run.exitCode, 0) << box.back() << ": " << run.err;
    EXPECT_EQ(run.out + run.err, "");
  }
}

TEST(GridCommandLine, QuietPrintsNothing) {
  ScratchFolder scratch;
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "a.vtu"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_FALSE(readWhole(scratch.path() / "a.vtu").empty());
}

}  // namespace
}  // namespace rectmesh::test
