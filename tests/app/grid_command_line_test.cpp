// rectmesh-grid's command line end to end: every refusal, help, version and the summary.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include <rectmesh/version.hpp>

#include "element_rows.hpp"
#include "grid_harness.hpp"
#include "wide_count.hpp"

namespace rectmesh::test {
namespace {

// One refused command line and the refusal it must get. The struct is copied into the parameter
// list of the suite below, so it owns its strings. The name becomes the last part of the gtest
// case name, which must be unique in the suite and hold nothing but letters, digits and
// underscores.
struct Refused {
  const char* name;
  // The arguments as typed after the program's name, one string per argument, so an empty string
  // is an argument of its own and not a gap. "DIR/" inside one is replaced in the test body, since
  // the scratch folder does not exist when the table is written.
  std::vector<std::string> arguments;
  std::string message;  // the whole refusal, after "rectmesh-grid: "
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// Refused. Without it a failure would print the parameter as raw bytes instead of the case's name.
void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

// text with each "DIR/" standing for the scratch folder.
std::string inScratch(std::string text, const ScratchFolder& scratch) {
  // The slash is added because the four characters taken out include one: "DIR/kept.vtu" becomes
  // the folder, a slash and "kept.vtu".
  const std::string folder = scratch.path().string() + "/";
  // The search resumes after the inserted path, not at its start. Were the scratch folder's own
  // path to contain "DIR/", resuming at the start would find it again and the loop would never
  // end.
  for (std::size_t at = text.find("DIR/"); at != std::string::npos;
       at = text.find("DIR/", at + folder.size())) {
    // 4 is the length of "DIR/". The match may sit anywhere in the text, so "-o=DIR/kept.vtu" and
    // a message that names two files are both handled.
    text.replace(at, 4, folder);
  }
  // The text came in by value, so the strings of the shared parameter table are left as they were
  // and a case can be run again with another folder.
  return text;
}

// The fixture has no state: it only ties the parameter type to the suite. What a case needs is
// made in the test body, so no case sees the files of another.
class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

// A refusal is its interface: standard error is compared whole, the message and one line that
// points to --help (the whole usage would bury the message). Every refusal also names an existing
// file among its outputs where it can: it must stay as it was, and nothing may appear beside it.
TEST_P(RefusedCommandLine, ExitsTwoNamingTheArgumentAndTouchesNoFile) {
  // A new folder for each case, because the last check compares the folder's whole contents and
  // would trip over files left by an earlier case.
  ScratchFolder scratch;
  // This file must exist before the run: it gives the program something to overwrite. The three
  // letters "old" are no valid mesh, so a write over them would show in the comparison at the end.
  writeWhole(scratch / "kept.vtu", "old");
  std::vector<std::string> arguments;
  // The arguments and, further down, the expected message go through the same inScratch call with
  // the same folder, so a path in the refusal matches the path that was passed in.
  for (const std::string& argument : GetParam().arguments) {
    arguments.push_back(inScratch(argument, scratch));
  }
  const Finished run = runGrid(arguments);

  // Looked at before the exit code, which means something only for a process that exited by
  // itself. A crash is thus reported by its signal rather than as a puzzling wrong status.
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  // 2 is the status the help text gives to a refused command line; 1 is for a failure while
  // building or writing. A case that got as far as opening a file and failed there would show up
  // here.
  EXPECT_EQ(run.exitCode, 2) << run.err;
  // Standard output has to stay empty even for the cases with "-o -": a reader at the other end of
  // a pipe must not receive the start of a mesh that is then refused.
  EXPECT_EQ(run.out, "");
  // The table holds only the middle of the text; the program's name in front and the pointer to
  // --help behind are added here, once. A changed closing line is therefore an edit in this one
  // place and not in each row.
  EXPECT_EQ(run.err, "rectmesh-grid: " + inScratch(GetParam().message, scratch) +
                         "\nTry 'rectmesh-grid --help' for more information.\n");
  // Comparing names and contents together catches three things at once: "kept.vtu" changed,
  // "kept.vtu" removed, and a new or temporary file left next to it.
  EXPECT_EQ(folderContents(scratch.path()),
            (std::map<std::string, std::string>{{"kept.vtu", "old"}}));
}

// The name has to agree with the file the test body writes. Its extension names a format by
// itself, so a case that adds it as an output is not refused for lack of --format, and the fault
// the case is about is the one reported.
const std::string kept = "DIR/kept.vtu";

// The sizes sit just past a limit, and the messages carry the sums. 46340 x 46340 has 46341 x
// 46341 = 2147488281 nodes, over 2147483647. A quadrilateral takes five numbers in the CELLS of
// legacy VTK, hence 2147483647 / 5 = 429496729 elements. A 1 x 1 x 500000000 box has 500000000
// hexahedra, 4 x 500000000 side faces and 2 end faces: 2500000002. Where a case holds two faults,
// the message shows which is told first, so reordering the program's checks can break such rows.
INSTANTIATE_TEST_SUITE_P(
    Grid, RefusedCommandLine,
    ::testing::Values(
        Refused{"NoArguments", {}, "ROWS: missing"},
        Refused{"MissingRows", {"-o", kept}, "ROWS: missing"},
        Refused{"MissingColumns", {"2", "-o", kept}, "COLUMNS: missing"},
        Refused{"ExtraArgument",
                {"2", "3", "4", "5", "-o", kept},
                "5: not expected after ROWS COLUMNS LAYERS"},
        Refused{"ExtraArgumentAfterDoubleDash",
                {"-o", kept, "--", "2", "3", "4", "--box"},
                "--box: not expected after ROWS COLUMNS LAYERS"},
        Refused{"OptionAfterDoubleDashIsLayers",
                {"-o", kept, "--", "2", "3", "--box"},
                "LAYERS: '--box' is not a whole decimal number"},
        Refused{"DoubleDashAfterDoubleDash",
                {"-o", kept, "--", "2", "3", "4", "--"},
                "--: not expected after ROWS COLUMNS LAYERS"},
        Refused{"StandardOutputAsAThirdNumber",
                {"2", "3", "-", "-o", kept},
                "LAYERS: '-' is not a whole decimal number"},
        Refused{"NonNumericRows",
                {"two", "3", "-o", kept},
                "ROWS: 'two' is not a whole decimal number"},
        Refused{"NonNumericColumns",
                {"2", "3x", "-o", kept},
                "COLUMNS: '3x' is not a whole decimal number"},
        Refused{"EmptyRows", {"", "3", "-o", kept}, "ROWS: '' is not a whole decimal number"},
        Refused{"HexadecimalRows",
                {"0x10", "3", "-o", kept},
                "ROWS: '0x10' is not a whole decimal number"},
        Refused{"ZeroRows", {"0", "3", "-o", kept}, "ROWS: 0 must be at least 1"},
        Refused{"ZeroColumns", {"2", "0", "-o", kept}, "COLUMNS: 0 must be at least 1"},
        Refused{"NegativeRows", {"-2", "3", "-o", kept}, "ROWS: -2 must be at least 1"},
        Refused{"NegativeColumns", {"2", "-3", "-o", kept}, "COLUMNS: -3 must be at least 1"},
        Refused{"NegativeRowsAfterDoubleDash",
                {"-o", kept, "--", "-2", "3"},
                "ROWS: -2 must be at least 1"},
        Refused{"NonNumericLayers",
                {"2", "3", "four", "-o", kept},
                "LAYERS: 'four' is not a whole decimal number"},
        Refused{"ZeroLayers", {"2", "3", "0", "-o", kept}, "LAYERS: 0 must be at least 1"},
        Refused{"NegativeLayers", {"2", "3", "-4", "-o", kept}, "LAYERS: -4 must be at least 1"},
        Refused{"LayersOutOfRange",
                {"2", "3", "99999999999999999999", "-o", kept},
                "LAYERS: '99999999999999999999' is out of range"},
        Refused{"FractionalColumns",
                {"2", "1.5", "-o", kept},
                "COLUMNS: '1.5' is not a whole decimal number"},
        Refused{"OutOfRange",
                {"2", "99999999999999999999", "-o", kept},
                "COLUMNS: '99999999999999999999' is out of range"},
        Refused{"NodesBeyond64Bits",
                {"3000000000", "4000000000", "-o", kept},
                "ROWS COLUMNS: 3000000000 x 4000000000 elements have more nodes than 64-bit "
                "numbers count"},
        // The most cells a number holds: one more node along the axis than it holds.
        Refused{"RowsOfTheLargestNumber",
                {"9223372036854775807", "3", "-o", kept},
                "ROWS COLUMNS: 9223372036854775807 x 3 elements have more nodes than 64-bit "
                "numbers count"},
        Refused{"LayersOfTheLargestNumber",
                {"1", "1", "9223372036854775807", "-o", kept},
                "ROWS COLUMNS LAYERS: 1 x 1 x 9223372036854775807 elements have more nodes than "
                "64-bit numbers count"},
        // (2^21 + 1)^3 is just beyond 2^63.
        Refused{"BoxNodesBeyond64Bits",
                {"2097152", "2097152", "2097152", "-o", kept},
                "ROWS COLUMNS LAYERS: 2097152 x 2097152 x 2097152 elements have more nodes than "
                "64-bit numbers count"},
        Refused{"LegacyVtkNodes",
                {"46340", "46340", "-o", kept, "--format", "vtk", "-o", "-"},
                "-o -: vtk: a 46340 x 46340 mesh has 2147488281 nodes, more than 2147483647: "
                "legacy VTK files hold 32-bit integers"},
        Refused{"LegacyVtkElementsThin",
                {"1", "1073741824", "--format", "vtk", "-o", "-"},
                "-o -: vtk: a 1 x 1073741824 mesh has 2147483650 nodes, more than 2147483647: "
                "legacy VTK files hold 32-bit integers"},
        Refused{"LegacyVtkCellsSize",
                {"20000", "30000", "--format", "vtk", "-o", "-"},
                "-o -: vtk: a 20000 x 30000 mesh has 600000000 elements, more than 429496729: "
                "legacy VTK files hold 32-bit integers"},
        Refused{"AbaqusLabels",
                {"40000", "40000", "--format", "inp", "-o", "-"},
                "-o -: inp: a 40000 x 40000 mesh has 1600080001 nodes, more than 999999999: "
                "Abaqus labels have at most nine digits"},
        Refused{"SvgCanvas",
                {"10", "5000", "--format", "svg", "-o", "-"},
                "-o -: svg: a 10 x 5000 mesh has 5000 columns, more than 4096: a picture of more "
                "than 4096 cells along a side draws none of them"},
        Refused{"Gmsh2Tags",
                {"46340", "46340", "--format", "msh2", "-o", "-"},
                "-o -: msh2: a 46340 x 46340 mesh has 2147488281 nodes, more than 2147483647: "
                "Gmsh 2.2 readers take 32-bit tags"},
        Refused{"LegacyVtkBoxNodes",
                {"1290", "1290", "1290", "--format", "vtk", "-o", "-"},
                "-o -: vtk: a 1290 x 1290 x 1290 mesh has 2151685171 nodes, more than "
                "2147483647: legacy VTK files hold 32-bit integers"},
        // Nine numbers a hexahedron in CELLS, whose size is a 32-bit number.
        Refused{"LegacyVtkBoxCellsSize",
                {"600", "600", "700", "--format", "vtk", "-o", "-"},
                "-o -: vtk: a 600 x 600 x 700 mesh has 252000000 elements, more than 238609294: "
                "legacy VTK files hold 32-bit integers"},
        Refused{"AbaqusBoxLabels",
                {"1000", "1000", "1000", "--format", "inp", "-o", "-"},
                "-o -: inp: a 1000 x 1000 x 1000 mesh has 1003003001 nodes, more than 999999999: "
                "Abaqus labels have at most nine digits"},
        // Fewer nodes than tags: the six faces' quadrilaterals are Gmsh elements too.
        Refused{"Gmsh2BoxFaces",
                {"1", "1", "500000000", "--format", "msh2", "-o", "-"},
                "-o -: msh2: a 1 x 1 x 500000000 mesh has 2500000002 elements and faces, more "
                "than 2147483647: Gmsh 2.2 readers take 32-bit tags"},
        Refused{"SvgCanvasOfABox",
                {"2", "3", "5000", "--format", "svg", "-o", "-"},
                "-o -: svg: a 2 x 3 x 5000 mesh has 5000 layers, more than 4096: a picture of "
                "more than 4096 cells along a side draws none of them"},
        // Of equally long axes, the one the command line names first.
        Refused{"SvgCanvasOfABoxLongTwice",
                {"5000", "5000", "3", "--format", "svg", "-o", "-"},
                "-o -: svg: a 5000 x 5000 x 3 mesh has 5000 rows, more than 4096: a picture of "
                "more than 4096 cells along a side draws none of them"},
        Refused{"ZeroThreads",
                {"2", "3", "--threads", "0", "-o", kept},
                "--threads: 0 must be at least 1"},
        Refused{"NegativeThreads",
                {"2", "3", "--threads=-2", "-o", kept},
                "--threads: -2 must be at least 1"},
        Refused{"TooManyThreads",
                {"2", "3", "--threads", "5000", "-o", kept},
                "--threads: 5000 is more than 1024"},
        Refused{"FractionalThreads",
                {"2", "3", "--threads", "1.5", "-o", kept},
                "--threads: '1.5' is not a whole decimal number"},
        Refused{"EmptyThreads",
                {"2", "3", "--threads=", "-o", kept},
                "--threads: the value is empty; give N"},
        Refused{"MissingThreads",
                {"2", "3", "-o", kept, "--threads"},
                "--threads: 1 required N missing"},
        // An option of one value given twice: neither value is taken over the other.
        Refused{"ThreadsTwice",
                {"2", "3", "--threads", "2", "--threads", "3", "-o", kept},
                "--threads: given twice"},
        Refused{"RuleTwice",
                {"2", "3", "--rule", "rows", "--rule", "columns", "-o", kept},
                "--rule: given twice"},
        Refused{"RuleThreeTimes",
                {"2", "3", "--rule", "rows", "--rule=rows", "--rule", "rows", "-o", kept},
                "--rule: given 3 times"},
        Refused{
            "EmptyRuleTwice", {"2", "3", "--rule=", "--rule=", "-o", kept}, "--rule: given twice"},
        Refused{"FormatTwice",
                {"2", "3", "--format", "vtu", "--format=vtk", "-o", kept},
                "--format: given twice"},
        Refused{"BoxTwice",
                {"2", "3", "--box", "0,0,1,1", "--box=-1,-1,2,2", "-o", kept},
                "--box: given twice"},
        Refused{"GradeTwiceForABox",
                {"2", "3", "4", "--grade", "1,1,1", "--grade", "2,1,1", "-o", kept},
                "--grade: given twice"},
        Refused{"PartsTwice",
                {"2", "3", "--parts", "2", "--parts", "2", "-o", "DIR/set.pvtu"},
                "--parts: given twice"},
        // Told before the sizes it comes with are looked at.
        Refused{
            "RuleTwiceWithoutSizes", {"--rule", "rows", "--rule", "rows"}, "--rule: given twice"},
        // Neither a summary nor a file: nothing to do.
        Refused{"QuietWithoutOutput",
                {"2", "3", "--quiet"},
                "--quiet: with no -o there is nothing to do; give -o FILE"},
        Refused{"QuietWithoutOutputForABox",
                {"2", "3", "4", "--quiet", "--box", "0,0,0,1,1,1"},
                "--quiet: with no -o there is nothing to do; give -o FILE"},
        Refused{"UnknownRule",
                {"2", "3", "--rule", "diagonal", "-o", kept},
                "--rule: 'diagonal' is not one of rows, columns, narrowest"},
        Refused{"EmptyRule",
                {"2", "3", "--rule=", "-o", kept},
                "--rule: '' is not one of rows, columns, narrowest"},
        Refused{"RowRuleForABox",
                {"2", "3", "4", "--rule", "rows", "-o", kept},
                "--rule: 'rows' numbers a rectangle; a box takes xyz, xzy, yxz, yzx, zxy, zyx, "
                "narrowest"},
        Refused{"ColumnRuleForABox",
                {"2", "3", "4", "--rule", "columns", "-o", kept},
                "--rule: 'columns' numbers a rectangle; a box takes xyz, xzy, yxz, yzx, zxy, zyx, "
                "narrowest"},
        Refused{"UnknownRuleForABox",
                {"2", "3", "4", "--rule", "xy", "-o", kept},
                "--rule: 'xy' is not one of xyz, xzy, yxz, yzx, zxy, zyx, narrowest"},
        Refused{"EmptyRuleForABox",
                {"2", "3", "4", "--rule=", "-o", kept},
                "--rule: '' is not one of xyz, xzy, yxz, yzx, zxy, zyx, narrowest"},
        Refused{"AxisOrderForARectangle",
                {"2", "3", "--rule", "zyx", "-o", kept},
                "--rule: 'zyx' orders a box's axes and needs LAYERS; a rectangle takes rows, "
                "columns, narrowest"},
        Refused{"UnknownFormat",
                {"2", "3", "--format", "stl", "-o", kept},
                "--format: 'stl' is not one of vtu, vtk, msh, msh2, inp, svg, vtkhdf, xdmf"},
        Refused{"EmptyFormat",
                {"2", "3", "--format=", "-o", "-"},
                "--format: '' is not one of vtu, vtk, msh, msh2, inp, svg, vtkhdf, xdmf"},
        // HDF5 seeks in its file: standard output cannot take it.
        Refused{"VtkhdfToStandardOutput",
                {"2", "3", "--format", "vtkhdf", "-o", kept, "-o", "-"},
                "-o -: standard output cannot take vtkhdf: an HDF5 file needs a file it can seek; "
                "give -o FILE"},
        Refused{"XdmfToStandardOutput",
                {"2", "3", "4", "-o", "-", "--format", "XDMF"},
                "-o -: standard output cannot take xdmf: an HDF5 file needs a file it can seek; "
                "give -o FILE"},
        // --cells takes meshio's names; a type of the other dimension says what it needs.
        Refused{"UnknownCells",
                {"2", "3", "--cells", "hex8", "-o", kept},
                "--cells: 'hex8' is not one of quad, hexahedron, triangle, tetra, quad9, "
                "hexahedron27"},
        Refused{"FaceTypeAsCells",
                {"2", "3", "--cells", "line", "-o", kept},
                "--cells: 'line' is not one of quad, hexahedron, triangle, tetra, quad9, "
                "hexahedron27"},
        Refused{"EmptyCells",
                {"2", "3", "--cells=", "-o", kept},
                "--cells: the value is empty; give NAME"},
        Refused{
            "MissingCells", {"2", "3", "-o", kept, "--cells"}, "--cells: 1 required NAME missing"},
        Refused{"CellsTwice",
                {"2", "3", "--cells", "triangle", "--cells=triangle", "-o", kept},
                "--cells: given twice"},
        Refused{"TetraWithoutLayers",
                {"2", "3", "--cells", "tetra", "-o", kept},
                "--cells: 'tetra' cells fill a box and need LAYERS; without LAYERS give quad, "
                "triangle or quad9"},
        Refused{"HexahedronWithoutLayersInCapitals",
                {"2", "3", "--cells", "HEXAHEDRON", "-o", kept},
                "--cells: 'HEXAHEDRON' cells fill a box and need LAYERS; without LAYERS give "
                "quad, triangle or quad9"},
        Refused{"TriangleWithLayers",
                {"2", "3", "4", "--cells", "triangle", "-o", kept},
                "--cells: 'triangle' cells fill a rectangle; with LAYERS give hexahedron, tetra "
                "or hexahedron27"},
        Refused{"Quad9WithLayers",
                {"2", "3", "4", "--cells=Quad9", "-o", kept},
                "--cells: 'Quad9' cells fill a rectangle; with LAYERS give hexahedron, tetra or "
                "hexahedron27"},
        Refused{"Quad9InAbaqus",
                {"2", "3", "--cells", "quad9", "-o", kept, "-o", "DIR/m.inp"},
                "-o DIR/m.inp: inp files cannot hold quad9 cells"},
        Refused{"Hexahedron27InAbaqus",
                {"2", "3", "4", "--cells", "hexahedron27", "--format", "inp", "-o", "-"},
                "-o -: inp files cannot hold hexahedron27 cells"},
        Refused{"TriangleInSvg",
                {"2", "3", "--cells", "triangle", "-o", "DIR/m.svg", "-o", kept},
                "-o DIR/m.svg: svg files cannot hold triangle cells"},
        Refused{"PartsMoreThanTheGridCellsOfTriangles",
                {"2", "3", "--cells", "triangle", "--parts", "7", "-o", "DIR/set.pvtu"},
                "--parts: 7 pieces are more than the 6 grid cells of a 2 x 3 mesh"},
        Refused{"TetraInSvg",
                {"2", "3", "4", "--cells", "tetra", "-o", kept, "-o", "DIR/m.SVG"},
                "-o DIR/m.SVG: svg files cannot hold tetra cells"},
        Refused{"UnknownOption", {"2", "3", "--colour", "-o", kept}, "--colour: no such option"},
        Refused{"UnknownShortOption", {"2", "3", "-x", "-o", kept}, "-x: no such option"},
        Refused{"UnknownOptionBeforeTheSize",
                {"--colour=red", "2", "3", "-o", kept},
                "--colour=red: no such option"},
        Refused{"OptionWithoutValue",
                {"2", "3", "-o", kept, "--rule"},
                "--rule: 1 required NAME missing"},
        Refused{"BoxThreeNumbers",
                {"2", "3", "--box", "0,0,1", "-o", kept},
                "--box: '0,0,1' has 3 numbers, not 4"},
        Refused{"BoxFiveNumbers",
                {"2", "3", "--box", "0,0,1,1,1", "-o", kept},
                "--box: '0,0,1,1,1' has 5 numbers, not 4"},
        Refused{"BoxEmpty",
                {"2", "3", "--box", "", "-o", kept},
                "--box: the value is empty; give X0,Y0,X1,Y1"},
        Refused{"BoxEmptyAfterEquals",
                {"2", "3", "--box=", "-o", kept},
                "--box: the value is empty; give X0,Y0,X1,Y1"},
        Refused{"BoxEmptyNumber",
                {"2", "3", "--box", "0,,1,1", "-o", kept},
                "--box: '' is not a number"},
        Refused{"BoxWord",
                {"2", "3", "--box", "0,0,one,1", "-o", kept},
                "--box: 'one' is not a number"},
        Refused{"BoxLonePlus",
                {"2", "3", "--box", "+,0,1,1", "-o", kept},
                "--box: '+' is not a number"},
        Refused{"BoxPlusMinus",
                {"2", "3", "--box", "+-1,0,1,1", "-o", kept},
                "--box: '+-1' is not a number"},
        Refused{"BoxInfinite",
                {"2", "3", "--box", "0,0,inf,1", "-o", kept},
                "--box: 'inf' is not a finite number"},
        Refused{"BoxNegativeInfinite",
                {"2", "3", "--box", "-inf,0,1,1", "-o", kept},
                "--box: '-inf' is not a finite number"},
        Refused{"BoxNan",
                {"2", "3", "--box=nan,0,1,1", "-o", kept},
                "--box: 'nan' is not a finite number"},
        Refused{"BoxOverflow",
                {"2", "3", "--box", "0,0,1e999,1", "-o", kept},
                "--box: '1e999' is out of range"},
        Refused{"BoxNoWidth",
                {"2", "3", "--box", "1,0,1,1", "-o", kept},
                "--box: X1 must be greater than X0 in '1,0,1,1'"},
        Refused{"BoxUpsideDown",
                {"2", "3", "--box", "0,1,1,0", "-o", kept},
                "--box: Y1 must be greater than Y0 in '0,1,1,0'"},
        Refused{"BoxWiderThanADouble",
                {"2", "3", "--box", "-1e308,0,1e308,1", "-o", kept},
                "--box: X1 - X0 is beyond the range of a double in '-1e308,0,1e308,1'"},
        Refused{"BoxTallerThanADouble",
                {"2", "3", "--box", "0,-1e308,1,1e308", "-o", kept},
                "--box: Y1 - Y0 is beyond the range of a double in '0,-1e308,1,1e308'"},
        Refused{"BoxTooNarrowForItsColumns",
                {"4", "4", "--box", "1e16,0,1.0000000000000002e16,1", "-o", kept},
                "--box: '1e16,0,1.0000000000000002e16,1' is too narrow for 4 columns: the cells "
                "would be too small to represent"},
        // More unit cells than doubles hold whole numbers: refused at once, not line by line.
        Refused{"ColumnsBeyondWholeDoubles",
                {"1", "20000000000000000", "-o", kept},
                "--box: '0,0,20000000000000000,1' is too narrow for 20000000000000000 columns: "
                "the cells would be too small to represent"},
        Refused{"BoxTooNarrowForItsRows",
                {"3", "1", "--box", "0,1,1,1.0000000000000002", "-o", kept},
                "--box: '0,1,1,1.0000000000000002' is too narrow for 3 rows: the cells would be "
                "too small to represent"},
        Refused{"BoxOfABoxWithoutLayers",
                {"2", "3", "--box", "0,0,0,1,1,1", "-o", kept},
                "--box: '0,0,0,1,1,1' has 6 numbers, not 4; X0,Y0,Z0,X1,Y1,Z1 needs LAYERS"},
        Refused{"BoxOfARectangleWithLayers",
                {"2", "3", "4", "--box", "0,0,1,1", "-o", kept},
                "--box: '0,0,1,1' has 4 numbers, not 6; with LAYERS give X0,Y0,Z0,X1,Y1,Z1"},
        Refused{"BoxFiveNumbersWithLayers",
                {"2", "3", "4", "--box", "0,0,0,1,1", "-o", kept},
                "--box: '0,0,0,1,1' has 5 numbers, not 6"},
        Refused{"BoxEmptyWithLayers",
                {"2", "3", "4", "--box=", "-o", kept},
                "--box: the value is empty; give X0,Y0,Z0,X1,Y1,Z1"},
        Refused{"BoxInfiniteDepth",
                {"2", "3", "4", "--box", "0,0,0,1,1,inf", "-o", kept},
                "--box: 'inf' is not a finite number"},
        Refused{"BoxNoWidthWithLayers",
                {"2", "3", "4", "--box", "1,0,0,1,1,1", "-o", kept},
                "--box: X1 must be greater than X0 in '1,0,0,1,1,1'"},
        Refused{"BoxUpsideDownWithLayers",
                {"2", "3", "4", "--box", "0,1,0,1,0,1", "-o", kept},
                "--box: Y1 must be greater than Y0 in '0,1,0,1,0,1'"},
        Refused{"BoxNoDepth",
                {"2", "3", "4", "--box", "0,0,1,1,1,1", "-o", kept},
                "--box: Z1 must be greater than Z0 in '0,0,1,1,1,1'"},
        // x is checked before z, each check over every axis before the next.
        Refused{"BoxNoDepthNorWidth",
                {"2", "3", "4", "--box", "1,0,1,1,1,1", "-o", kept},
                "--box: X1 must be greater than X0 in '1,0,1,1,1,1'"},
        Refused{"BoxDeeperThanADouble",
                {"2", "3", "4", "--box", "0,0,-1e308,1,1,1e308", "-o", kept},
                "--box: Z1 - Z0 is beyond the range of a double in '0,0,-1e308,1,1,1e308'"},
        Refused{"BoxTooThinForItsLayers",
                {"2", "3", "4", "--box", "0,0,1e16,1,1,1.0000000000000002e16", "-o", kept},
                "--box: '0,0,1e16,1,1,1.0000000000000002e16' is too narrow for 4 layers: the "
                "cells would be too small to represent"},
        Refused{"BoxTooNarrowForItsColumnsWithLayers",
                {"4", "4", "4", "--box", "1e16,0,0,1.0000000000000002e16,1,1", "-o", kept},
                "--box: '1e16,0,0,1.0000000000000002e16,1,1' is too narrow for 4 columns: the "
                "cells would be too small to represent"},
        Refused{"GradeOfABoxWithoutLayers",
                {"2", "3", "--grade", "1,1,2", "-o", kept},
                "--grade: '1,1,2' has 3 numbers, not 2; GX,GY,GZ needs LAYERS"},
        Refused{"GradeOfARectangleWithLayers",
                {"2", "3", "4", "--grade", "1,2", "-o", kept},
                "--grade: '1,2' has 2 numbers, not 3; with LAYERS give GX,GY,GZ"},
        Refused{"GradeEmptyWithLayers",
                {"2", "3", "4", "--grade=", "-o", kept},
                "--grade: the value is empty; give GX,GY,GZ"},
        Refused{"GradeZZero",
                {"2", "3", "4", "--grade", "1,1,0", "-o", kept},
                "--grade: GZ must be greater than 0 in '1,1,0'"},
        Refused{"GradeYNegativeWithLayers",
                {"2", "3", "4", "--grade", "1,-1,1", "-o", kept},
                "--grade: GY must be greater than 0 in '1,-1,1'"},
        Refused{"GradeGrowingBeyondDoublesAlongZ",
                {"3", "1", "2000", "--grade", "1,1,1.5", "-o", kept},
                "--grade: '1,1,1.5' over 2000 layers makes the smallest cell too small to "
                "represent"},
        Refused{"GradeZero",
                {"2", "3", "--grade", "0,1", "-o", kept},
                "--grade: GX must be greater than 0 in '0,1'"},
        Refused{"GradeNegative",
                {"2", "3", "--grade", "1,-2", "-o", kept},
                "--grade: GY must be greater than 0 in '1,-2'"},
        Refused{"GradeInfinite",
                {"2", "3", "--grade", "inf,1", "-o", kept},
                "--grade: 'inf' is not a finite number"},
        Refused{"GradeNan",
                {"2", "3", "--grade=1,nan", "-o", kept},
                "--grade: 'nan' is not a finite number"},
        Refused{"GradeOneNumber",
                {"2", "3", "--grade", "2", "-o", kept},
                "--grade: '2' has 1 number, not 2"},
        Refused{"GradeEmpty",
                {"2", "3", "--grade=", "-o", kept},
                "--grade: the value is empty; give GX,GY"},
        Refused{"GradeLonePlus",
                {"2", "3", "--grade", "+,1", "-o", kept},
                "--grade: '+' is not a number"},
        Refused{"GradeTrailingLonePlus",
                {"2", "3", "--grade", "1,+", "-o", kept},
                "--grade: '+' is not a number"},
        Refused{"GradeGrowingBeyondDoubles",
                {"1", "2000", "--grade", "1.5,1", "-o", kept},
                "--grade: '1.5,1' over 2000 columns makes the smallest cell too small to "
                "represent"},
        Refused{"GradeShrinkingBeyondDoubles",
                {"3000", "2", "--grade", "1,0.5", "-o", kept},
                "--grade: '1,0.5' over 3000 rows makes the smallest cell too small to represent"},
        Refused{"GradeLargestDoubleOrder",
                {"2", "3", "--grade", "1e308,1", "-o", kept},
                "--grade: '1e308,1' over 3 columns makes the smallest cell too small to "
                "represent"},
        Refused{"GradeSmallestNormalOrder",
                {"2", "3", "--grade", "1e-308,1", "-o", kept},
                "--grade: '1e-308,1' over 3 columns makes the smallest cell too small to "
                "represent"},
        Refused{"GradeSmallestDouble",
                {"2", "3", "--grade", "5e-324,1", "-o", kept},
                "--grade: '5e-324,1' over 3 columns makes the smallest cell too small to "
                "represent"},
        Refused{"StandardOutputWithoutFormat",
                {"2", "3", "-o", "-", "-o", kept},
                "-o -: standard output needs --format"},
        Refused{"TwoStandardOutputs",
                {"2", "3", "--format", "vtk", "-o", "-", "-o", "-"},
                "-o -: standard output is given twice"},
        Refused{"ExtensionNamesNoFormat",
                {"2", "3", "-o", "DIR/mesh.txt", "-o", kept},
                "-o DIR/mesh.txt: the extension names no format (.vtu, .pvtu, .vtk, .msh, .inp, "
                ".svg, .vtkhdf, .hdf, .xdmf); give --format"},
        Refused{"EmptyFileName", {"2", "3", "-o", "", "-o", kept}, "-o '': the file name is empty"},
        Refused{"EmptyFileNameWithFormat",
                {"2", "3", "-o", "", "--format", "vtk"},
                "-o '': the file name is empty"},
        Refused{"EmptyFileNameAfterEquals",
                {"2", "3", "-o=", "--format", "vtk"},
                "-o '': the file name is empty"},
        Refused{
            "SameOutputTwice", {"2", "3", "-o", kept, "-o", kept}, "-o DIR/kept.vtu: given twice"},
        Refused{"SameOutputTwiceAfterEquals",
                {"2", "3", "-o", kept, "-o=" + kept},
                "-o DIR/kept.vtu: given twice"},
        Refused{"ZeroParts",
                {"2", "3", "--parts", "0", "-o", "DIR/set.pvtu"},
                "--parts: 0 must be at least 1"},
        Refused{"NegativeParts",
                {"2", "3", "--parts=-2", "-o", "DIR/set.pvtu"},
                "--parts: -2 must be at least 1"},
        Refused{"EmptyParts",
                {"2", "3", "--parts=", "-o", "DIR/set.pvtu"},
                "--parts: the value is empty; give N"},
        Refused{"FractionalParts",
                {"2", "3", "--parts", "1.5", "-o", "DIR/set.pvtu"},
                "--parts: '1.5' is not a whole decimal number"},
        Refused{"TooManyParts",
                {"100", "100", "--parts", "4097", "-o", "DIR/set.pvtu"},
                "--parts: 4097 is more than 4096"},
        Refused{"PartsWithoutAPvtu",
                {"2", "3", "--parts", "2", "-o", kept},
                "--parts: no output is a .pvtu file; give -o NAME.pvtu"},
        Refused{"GhostLayersWithoutAPvtu",
                {"2", "3", "--ghost-layers", "1", "-o", kept},
                "--ghost-layers: no output is a .pvtu file; give -o NAME.pvtu"},
        Refused{"GhostLayersWithoutOutput",
                {"2", "3", "--ghost-layers=0"},
                "--ghost-layers: no output is a .pvtu file; give -o NAME.pvtu"},
        Refused{"NegativeGhostLayers",
                {"2", "3", "--parts", "2", "--ghost-layers=-1", "-o", "DIR/set.pvtu"},
                "--ghost-layers: -1 must be at least 0"},
        Refused{"FractionalGhostLayers",
                {"2", "3", "--ghost-layers", "0.5", "-o", "DIR/set.pvtu", "-o", kept},
                "--ghost-layers: '0.5' is not a whole decimal number"},
        Refused{"GhostLayersOfNoNumber",
                {"2", "3", "--ghost-layers", "one", "-o", "DIR/set.pvtu"},
                "--ghost-layers: 'one' is not a whole decimal number"},
        Refused{"EmptyGhostLayers",
                {"2", "3", "--ghost-layers=", "-o", "DIR/set.pvtu"},
                "--ghost-layers: the value is empty; give K"},
        Refused{"TooManyGhostLayers",
                {"2", "3", "--parts", "2", "--ghost-layers", "1025", "-o", "DIR/set.pvtu"},
                "--ghost-layers: 1025 is more than 1024"},
        Refused{"GhostLayersBeyondSixtyFourBits",
                {"2", "3", "--ghost-layers", "18446744073709551617", "-o", "DIR/set.pvtu"},
                "--ghost-layers: '18446744073709551617' is out of range"},
        Refused{"GhostLayersTwice",
                {"2", "3", "--ghost-layers", "1", "--ghost-layers=1", "-o", "DIR/set.pvtu"},
                "--ghost-layers: given twice"},
        Refused{"PartsOnStandardOutput",
                {"2", "3", "--parts", "2", "--format", "vtu", "-o", "-"},
                "--parts: no output is a .pvtu file; give -o NAME.pvtu"},
        Refused{"MorePartsThanElements",
                {"2", "3", "--parts", "7", "-o", kept, "-o", "DIR/set.pvtu"},
                "--parts: 7 pieces are more than the 6 elements of a 2 x 3 mesh"},
        Refused{"PartsThatTileNoBlocks",
                {"3", "3", "--parts", "7", "-o", "DIR/set.pvtu"},
                "--parts: 7 pieces cannot tile a 3 x 3 mesh as rows and columns of blocks"},
        // A box's sizes as the command line gives them: rows, columns, layers.
        Refused{"MoreBoxPartsThanElements",
                {"1", "2", "3", "--parts", "7", "-o", "DIR/set.pvtu"},
                "--parts: 7 pieces are more than the 6 elements of a 1 x 2 x 3 mesh"},
        // 5 blocks along any one axis, and none of the box's axes has 5 elements.
        Refused{"BoxPartsThatTileNoBlocks",
                {"1", "2", "3", "--parts", "5", "-o", "DIR/set.pvtu"},
                "--parts: 5 pieces cannot tile a 1 x 2 x 3 mesh as rows, columns and layers of "
                "blocks"},
        Refused{"PvtuInAnotherFormat",
                {"2", "3", "--format", "msh", "--parts", "2", "-o", "DIR/set.pvtu"},
                "-o DIR/set.pvtu: a .pvtu file names VTU pieces, not msh (--format)"},
        Refused{"PieceIsAnotherOutput",
                {"2", "3", "--parts", "2", "-o", "DIR/set.pvtu", "-o", "DIR/set_1.vtu"},
                "-o DIR/set.pvtu: its piece DIR/set_1.vtu is -o DIR/set_1.vtu too"},
        Refused{"TwoSetsShareAPiece",
                {"2", "3", "-o", "DIR/set.pvtu", "-o", "DIR/set.PVTU"},
                "-o DIR/set.PVTU: its piece DIR/set_0.vtu is a piece of -o DIR/set.pvtu too"},
        Refused{"PvtuNameXmlCannotHold",
                {"2", "3", "-o", "DIR/set\x01.pvtu"},
                "-o DIR/set\x01.pvtu: the .pvtu names its pieces in XML, which cannot hold this "
                "name"},
        // Latin-1's e acute: a lead byte of three, then a plain one.
        Refused{"PvtuNameOfLatinOne",
                {"2", "3", "--parts", "2", "-o", "DIR/caf\xE9.pvtu"},
                "-o DIR/caf\xE9.pvtu: the .pvtu names its pieces in XML, which cannot hold this "
                "name"},
        Refused{
            "BinaryWithoutVtuVtkOrMsh",
            {"2", "3", "--binary", "-o", "-", "--format", "inp", "-o", "m.svg", "-o", "m.msh2.inp"},
            "--binary: no output is a VTU, VTK or MSH file"}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

// Looks for each entry by itself, so a lost option is named in the failure. The comparison of the
// whole text in the next test would only show that something differs.
TEST(GridCommandLine, HelpPrintsTheUsageAndALinePerOption) {
  const Finished run = runGrid({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // Only the start of each usage line is searched for, so the options that follow may be wrapped
  // differently without failing here.
  EXPECT_NE(run.out.find("Usage: rectmesh-grid ROWS COLUMNS [-o FILE]..."), std::string::npos);
  // The second usage line has no "Usage:" of its own. It is indented by seven spaces, the width of
  // "Usage: ", so the two program names stand under each other.
  EXPECT_NE(run.out.find("\n       rectmesh-grid ROWS COLUMNS LAYERS [-o FILE]..."),
            std::string::npos);
  // Each entry is the name as it is set in the left column, with its value where it has one. "ROWS
  // ", "COLUMNS " and "LAYERS " end in a space so that a longer word starting the same way would
  // not do.
  for (const char* option :
       {"ROWS ", "COLUMNS ", "LAYERS ", "-o,--output FILE", "--format NAME", "--cells NAME",
        "--rule NAME", "--box X0,Y0,X1,Y1", "--grade GX,GY", "--binary", "--threads N", "--parts N",
        "--ghost-layers K", "--quiet", "-h,--help", "--version"}) {
    // The newline and two spaces tie the match to the start of an entry. "--box" also occurs in
    // the usage lines, and those mentions must not count as a line for the option.
    EXPECT_NE(run.out.find("\n  " + std::string(option)), std::string::npos)
        << "no line for " << option << " in\n"
        << run.out;
  }
}

// What --help prints, every word of which a user reads: the sizes y first, --box and --grade x
// first, each saying so.
const std::string expectedHelp =
    R"help(Makes a structured mesh of ROWS x COLUMNS four-node quads or, given LAYERS, a
box of ROWS x COLUMNS x LAYERS eight-node hexahedra (or the cells --cells
names), numbers its nodes and writes it to each output, in the format of the
output's extension.
Usage: rectmesh-grid ROWS COLUMNS [-o FILE]...
                     [--format vtu|vtk|msh|msh2|inp|svg|vtkhdf|xdmf]
                     [--cells quad|triangle|quad9]
                     [--rule rows|columns|narrowest] [--box X0,Y0,X1,Y1]
                     [--grade GX,GY] [--binary] [--threads N] [--parts N]
                     [--ghost-layers K] [--quiet] [--help] [--version]
       rectmesh-grid ROWS COLUMNS LAYERS [-o FILE]...
                     [--format vtu|vtk|msh|msh2|inp|svg|vtkhdf|xdmf]
                     [--cells hexahedron|tetra|hexahedron27]
                     [--rule xyz|xzy|yxz|yzx|zxy|zyx|narrowest]
                     [--box X0,Y0,Z0,X1,Y1,Z1] [--grade GX,GY,GZ]
                     [--binary] [--threads N] [--parts N]
                     [--ghost-layers K] [--quiet]

Positionals:
  ROWS                  Element rows, along y: a whole number of at least 1
  COLUMNS               Elements in each row, along x: a whole number of at
                        least 1
  LAYERS                Element layers, along z: a whole number of at least 1;
                        makes the mesh a box of hexahedra

Options:
  -o,--output FILE ...  Write the mesh to FILE, in the format its extension
                        names (.vtu, .pvtu, .vtk, .msh, .inp, .svg, .vtkhdf,
                        .hdf, .xdmf, in any case); - is standard output;
                        repeatable. Without -o only the summary is printed
  --format NAME         Format of -o - and of a FILE whose extension names none:
                        vtu, vtk, msh (Gmsh 4.1), msh2 (Gmsh 2.2), inp, svg,
                        vtkhdf or xdmf, in any case; msh2 also makes every .msh
                        FILE Gmsh 2.2
  --cells NAME          The cells, by meshio's names in any case: quad (the
                        default), triangle (each quad cut in two along its
                        diagonal) or quad9 (nine nodes, second order). A box's:
                        hexahedron (the default), tetra (each hexahedron cut in
                        six) or hexahedron27 (27 nodes)
  --rule NAME           Node numbering: rows (the default), columns, or
                        narrowest (the smaller bandwidth). A box's: the order of
                        its axes, xyz (the default), xzy, yxz, yzx, zxy or zyx,
                        the first fastest, or narrowest (the longest axis
                        slowest)
  --box X0,Y0,X1,Y1     The domain in x, y order, unlike ROWS COLUMNS: X1 > X0
                        and Y1 > Y0; default 0,0,COLUMNS,ROWS. A box's, in x, y,
                        z order: X0,Y0,Z0,X1,Y1,Z1, Z1 > Z0 too; default
                        0,0,0,COLUMNS,ROWS,LAYERS
  --grade GX,GY         The grading in x, y order, unlike ROWS COLUMNS: each
                        cell GX times as wide and GY times as high as the one
                        before; default 1,1. A box's, in x, y, z order:
                        GX,GY,GZ, each layer GZ times as thick as the one below;
                        default 1,1,1
  --binary              Binary data: VTU raw appended, legacy VTK big-endian,
                        MSH binary; the other formats stay text
  --threads N           Threads that format each file (a .pvtu's pieces share
                        them), at least 1; default: the machine's cores, two for
                        a binary file. The files are the same whatever their
                        number
  --parts N             Write each .pvtu FILE as N VTU pieces beside it,
                        NAME_0.vtu and on, blocks of the mesh as near square as
                        N allows, with the whole mesh's node and element
                        numbers; default 1
  --ghost-layers K      Grow each .pvtu FILE's pieces by K layers of the
                        neighbouring pieces' cells along every axis, marked as
                        ghosts (vtkGhostType), 0 to 1024; default 0, none
  --quiet               No summary and no progress; needs -o, without which
                        nothing would be done
  -h,--help             Print this help and exit
  --version             Print the version and exit

Exit status:
  0  every output written
  1  a failure while building or writing; every file left as it was
  2  the command line refused; nothing built, no file touched
)help";

// A byte-for-byte comparison, so a changed word, wrap or blank line in the program needs the same
// change in expectedHelp. The raw string opens on the same line as its first word and closes after
// a newline, because the program prints no blank line first and ends its last line.
TEST(GridCommandLine, HelpIsTheWholeTextAUserReads) {
  const Finished run = runGrid({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expectedHelp);
}

// Checks the layout by rule rather than by text, so it keeps its worth when the wording and
// expectedHelp are changed together.
TEST(GridCommandLine, HelpFitsEightyColumnsAndListsTheExitStatuses) {
  const Finished run = runGrid({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // Reading with getline drops the newline from each line, so the length measured below is that of
  // the visible text.
  std::istringstream lines(run.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // size() counts bytes, which equals columns as long as the help is plain ASCII. A letter of
    // two bytes would count as two columns here.
    EXPECT_LE(line.size(), 80U) << line;
  }
  // An empty help text would pass the loop above without a single check. The lower bound rules
  // that out and leaves room for lines to come and go.
  EXPECT_GT(count, 20U) << run.out;
  // The match starts with a newline, so the heading must begin a line, and it runs over the three
  // statuses in one piece, so their order and spacing are held too.
  EXPECT_NE(run.out.find("\nExit status:\n"
                         "  0  every output written\n"
                         "  1  a failure while building or writing; every file left as it was\n"
                         "  2  the command line refused; nothing built, no file touched\n"),
            std::string::npos)
      << run.out;
}

// Every description starts in its column and keeps its words one space apart, wrapped or not.
TEST(GridCommandLine, HelpDescriptionsStartInTheirColumnOneSpaceBetweenWords) {
  // The two headings are located first and asserted, because the slice taken below is computed
  // from their positions and npos would make nonsense of it.
  const Finished run = runGrid({"--help"});
  ASSERT_EQ(run.exitCode, 0);
  const std::size_t options = run.out.find("\nOptions:\n");
  const std::size_t statuses = run.out.find("\nExit status:\n");
  ASSERT_NE(options, std::string::npos);
  ASSERT_NE(statuses, std::string::npos);
  // Only the part between the headings is read. The usage lines and the exit statuses are laid out
  // differently and would fail the column rule. The slice begins with the newline in front of
  // "Options:", so its first line is empty and is skipped.
  std::istringstream lines(run.out.substr(options, statuses - options));
  // Counted from 0: names fill the positions 0 to 23 and a description begins at 24. For "
  // --format NAME" that is 15 characters of name and indent, then 9 spaces.
  constexpr std::size_t column = 24;
  std::size_t described = 0;
  for (std::string line; std::getline(lines, line);) {
    // Such a line ends before the description column: the heading or an empty line. The test also
    // protects the indexing below, since line[column] needs at least 25 characters.
    if (line.size() <= column) {
      continue;
    }
    ++described;
    // Position 23 must be a space. The longest name, "  -o,--output FILE ...", has 22 characters
    // and so leaves two. A name of 24 or more would reach into the text beside it.
    EXPECT_EQ(line[column - 1], ' ') << "a name that runs into its description: " << line;
    // Holds for a wrapped line as well, which has no name and is indented by exactly 24 spaces.
    // One space too many would be caught here, one too few by the check before.
    EXPECT_NE(line[column], ' ') << "a description that does not start in its column: " << line;
    // The search starts at the description column, because the padding between a name and its
    // description is a run of spaces on purpose.
    EXPECT_EQ(line.find("  ", column), std::string::npos) << "two spaces in: " << line;
  }
  // Keeps the loop from passing without having looked at anything, as it would if the lines were
  // short or the section empty.
  EXPECT_GT(described, 10U) << run.out;
}

// The 0 alone would be refused as ROWS with status 2, as the table of refusals shows. Next to
// --help it must not be looked at.
TEST(GridCommandLine, HelpWinsOverTheRestOfTheCommandLine) {
  const Finished run = runGrid({"0", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  // Compared with a second run of the plain --help instead of expectedHelp, so a change of wording
  // makes only the test of the text fail, not this one.
  EXPECT_EQ(run.out, runGrid({"--help"}).out);
}

// The expected text is built from the library's own VersionString. A version bump needs no edit
// here, and a program that kept its own copy of the number would be found out.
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
  // For 2 x 3: the bottom row gives 3, as its first node reaches back 0 and the other three 1
  // each. Each higher row gives 4 for its first node and 3 x 5 for the rest, so 3 + 2 x 19 = 41,
  // the figure typed by hand in the first case of GridSummary. The sum is formed in 64 bits, which
  // is enough for the small meshes it is used with; the test of very large sizes repeats it in a
  // wider type.
  return columns + rows * ((columns + 1) + columns * (columns + 2));
}

// The summary's line for an axis of unit cells, the default box's.
std::string unitAxis(char axis, std::int64_t cells) {
  // For ('x', 3) this is "x: 3 cells over 0 .. 3" and a newline; for one cell the word is
  // singular. The letter is first made a string: a char added to a literal would move a pointer
  // instead of joining text. It fits only meshes without --box and --grade, since the axis is
  // taken to run from 0 to its number of cells.
  return std::string(1, axis) + ": " + std::to_string(cells) + (cells == 1 ? " cell" : " cells") +
         " over 0 .. " + std::to_string(cells) + "\n";
}

// A rectangle, the rule asked for and the figures the summary must then show. The figures belong
// to the rule in "chosen", not to the one asked for; the two differ when "narrowest" picks.
struct Summary {
  std::int32_t rows;
  std::int32_t columns;
  std::string rule;
  // What the "rule: " line must say. For "narrowest" it is the rule that was picked: "columns" for
  // 2 x 3, "rows" for 7 x 4, and "rows" again for the tie of 5 x 5.
  std::string chosen;
  // Under the row rule this is columns + 2, the distance between opposite corners of one element;
  // under the column rule it is rows + 2. So 2 x 3 has 5 by rows and 4 by columns, and "narrowest"
  // takes the 4.
  std::int64_t bandwidth;
  std::int64_t profile;
};

// Gives a failing case a short label such as "2x3 rows"; gtest finds it because it shares the
// namespace of Summary.
void PrintTo(const Summary& summary, std::ostream* out) {
  *out << summary.rows << "x" << summary.columns << " " << summary.rule;
}

// Adds nothing to gtest's class but the parameter type; the scratch folder belongs to the test
// body and so to one case.
class GridSummary : public ::testing::TestWithParam<Summary> {};

// Compares the whole summary, so the order of its lines is held as well as the numbers. Two files
// in different formats are written to see that each gets its own "wrote:" line.
TEST_P(GridSummary, ListsTheFiguresOfTheRuleThatNumberedTheMesh) {
  ScratchFolder scratch;
  const Summary& expected = GetParam();
  // --rule is passed in each case, "rows" included. That "rows" is also what one gets without the
  // option is left to a test further down.
  const Finished run =
      runGrid({std::to_string(expected.rows), std::to_string(expected.columns), "--rule",
               expected.rule, "-o", scratch / "a.vtu", "-o", scratch / "b.msh"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The first factor is widened before the multiplication, so the product is formed in 64 bits. In
  // the 32 bits of the fields it could overflow if a larger case were added.
  const std::int64_t elements = std::int64_t{expected.rows} * expected.columns;
  // One more node line than cells along each axis: 2 x 3 elements have 3 x 4 = 12 nodes.
  const std::int64_t nodes = (std::int64_t{expected.rows} + 1) * (expected.columns + 1);
  // The axes are printed x first while the sizes are given rows first, hence columns in the x line
  // and rows in the y line. The "wrote:" lines follow the order of the -o options. Their sizes are
  // asked for only here, after the run, when the files are there to be measured.
  EXPECT_EQ(run.out,
            "elements: " + std::to_string(elements) + "\nnodes: " + std::to_string(nodes) + "\n" +
                unitAxis('x', expected.columns) + unitAxis('y', expected.rows) +
                "rule: " + expected.chosen + "\nbandwidth: " + std::to_string(expected.bandwidth) +
                "\nprofile: " + std::to_string(expected.profile) + "\nwrote: " +
                withSize(scratch / "a.vtu") + "\nwrote: " + withSize(scratch / "b.msh") + "\n");
  // Exactly the two outputs may be in the folder, so a temporary file left behind after a
  // successful run fails the test.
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
      // The rule is part of the name because the size alone is not unique: 2 x 3 appears three
      // times. The first case is called 2x3_rows.
      return std::to_string(param.param.rows) + "x" + std::to_string(param.param.columns) + "_" +
             param.param.rule;
    });

// Both figures start at 0 because enumerated builds them up, the bandwidth with max and the
// profile by adding.
struct BoxFigures {
  std::int64_t bandwidth = 0;
  std::int64_t profile = 0;
};

// A box's bandwidth and profile worked out element by element from the corners it gives the
// writers, not from the closed forms the summary prints.
BoxFigures enumerated(AxisOrder order, std::int64_t rows, std::int64_t columns,
                      std::int64_t layers) {
  // Unit cells from 0 to the number of cells. Only the node numbers of the elements are read
  // below, never coordinates, so the spacing has no bearing on the result.
  const auto unit = [](std::int64_t cells) {
    return AxisLines::uniform(cells, 0.0, static_cast<double>(cells));
  };
  // The order changes here: the function takes rows, columns, layers as the command line does,
  // while the box is handed its lines along x, y, z, that is columns, rows, layers. Swapping two
  // of them would go unnoticed for a cube and give wrong figures for other boxes.
  const StructuredBox box(order, unit(columns), unit(rows), unit(layers));
  // Sized before the call, with one entry for each element, since elementRows is given the storage
  // to write into. Memory grows with the number of elements, so this way of checking suits small
  // boxes only.
  std::vector<GlobalHexNodeArray> corners(static_cast<std::size_t>(box.elementCount()));
  rectmesh::test::elementRows(box, 1, corners);
  // lowest[i]: the smallest node sharing an element with node i.
  std::vector<GlobalNumber> lowest(static_cast<std::size_t>(box.nodeCount()) + 1);
  // Each node starts as its own lowest neighbour, so the lowest-numbered node ends with a reach of
  // 0. The table has one entry more than there are nodes because nodes are numbered from 1; entry
  // 0 is never used.
  for (std::size_t node = 0; node < lowest.size(); ++node) {
    lowest[node] = static_cast<GlobalNumber>(node);
  }
  BoxFigures figures;
  // One pass is enough: an element's least node is a neighbour of each of its corners, and the
  // minimum taken over the elements that share a node does not depend on the order in which they
  // come.
  for (const GlobalHexNodeArray& element : corners) {
    // Gives iterators, not values, hence the dereferencing in the lines that follow. The corners
    // are not sorted, so neither end of the array can be taken for the extreme.
    const auto [least, most] = std::minmax_element(element.begin(), element.end());
    // Two nodes are coupled when they share an element, so the largest difference within one
    // element, taken over the elements, is the bandwidth. For a single hexahedron it is 8 - 1 = 7.
    figures.bandwidth = std::max(figures.bandwidth, *most - *least);
    for (const GlobalNumber node : element) {
      // The reference matters: the minimum is written back into the table. A copy would leave each
      // entry at its starting value and the profile at 0.
      auto& reach = lowest[static_cast<std::size_t>(node)];
      reach = std::min(reach, *least);
    }
  }
  // Starts at 1 because entry 0 stands for no node.
  for (std::size_t node = 1; node < lowest.size(); ++node) {
    // A node adds its distance to the lowest node it shares an element with. In one hexahedron the
    // nodes 1 to 8 add 0 to 7, together 28.
    figures.profile += static_cast<GlobalNumber>(node) - lowest[node];
  }
  return figures;
}

// A box, the rule asked for and the axis order expected to be used. The bandwidth is stored but
// the profile is not: the latter is counted element by element in the test.
struct BoxSummary {
  std::int64_t rows;
  std::int64_t columns;
  std::int64_t layers;
  std::string rule;  // empty: no --rule
  // Used twice: as the text expected after "rule: " and as the name from which the test gets the
  // AxisOrder to count with. It therefore has to be a real order, never "narrowest".
  std::string chosen;
  std::int64_t bandwidth;  // by hand: 1 + n_a + n_a n_b, n the nodes along the order's axes
};

// An empty rule leaves just the size and a space in the label, as for the first case, "2x3x4 ".
void PrintTo(const BoxSummary& summary, std::ostream* out) {
  *out << summary.rows << "x" << summary.columns << "x" << summary.layers << " " << summary.rule;
}

// Carries the parameter type only; these cases write no file and need no folder.
class GridBoxSummary : public ::testing::TestWithParam<BoxSummary> {};

// Ties three sources together. The bandwidth worked out by hand is compared with the one counted
// from the elements, and the counted figures with what the program prints. An error in one of them
// cannot hide behind the same error in another.
TEST_P(GridBoxSummary, ListsTheFiguresOfTheAxisOrderThatNumberedTheBox) {
  const BoxSummary& expected = GetParam();
  // Rows, columns, layers: the order the command line takes them in, which is y, x, z.
  std::vector<std::string> arguments{std::to_string(expected.rows),
                                     std::to_string(expected.columns),
                                     std::to_string(expected.layers)};
  // An empty string means that the option is left out, not that it is passed empty, which would be
  // refused. This is how the first case checks that xyz is the default.
  if (!expected.rule.empty()) {
    arguments.insert(arguments.end(), {"--rule", expected.rule});
  }
  const Finished run = runGrid(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The name is looked up by the library and may be unknown to it, in which case the result is
  // empty.
  const std::optional<AxisOrder> order = axisOrderFromName(expected.chosen, 3);
  // An assertion that ends the test, because the value is dereferenced in the next statement.
  ASSERT_TRUE(order.has_value()) << expected.chosen;
  const BoxFigures figures = enumerated(*order, expected.rows, expected.columns, expected.layers);
  // For 2, 3, 4 there are 4 nodes along x, 3 along y and 5 along z. The order xyz gives 1 + 4 + 4
  // x 3 = 17, and yxz gives 1 + 3 + 3 x 4 = 16, the smallest of the six and so the one "narrowest"
  // names.
  EXPECT_EQ(figures.bandwidth, expected.bandwidth);
  // The factors are 64-bit fields already, so no widening is needed here, unlike in the test for
  // rectangles.
  const std::int64_t elements = expected.rows * expected.columns * expected.layers;
  const std::int64_t nodes = (expected.rows + 1) * (expected.columns + 1) * (expected.layers + 1);
  // For 2, 3, 4 this opens with 24 elements and 3 x 4 x 5 = 60 nodes. The z line follows x and y
  // and is there only for a box. No "wrote:" line may follow the profile, as there is no output.
  EXPECT_EQ(run.out, "elements: " + std::to_string(elements) + "\nnodes: " + std::to_string(nodes) +
                         "\n" + unitAxis('x', expected.columns) + unitAxis('y', expected.rows) +
                         unitAxis('z', expected.layers) + "rule: " + expected.chosen +
                         "\nbandwidth: " + std::to_string(figures.bandwidth) +
                         "\nprofile: " + std::to_string(figures.profile) + "\n");
  // The remark goes to standard error, so standard output holds nothing but the figures, and the
  // run still counts as a success with status 0.
  EXPECT_EQ(run.err, "rectmesh-grid: no file written; give -o FILE\n");
}

// 2 rows, 3 columns, 4 layers: 3 node rows (y), 4 node columns (x), 5 node layers (z).
INSTANTIATE_TEST_SUITE_P(
    Grid, GridBoxSummary,
    ::testing::Values(BoxSummary{2, 3, 4, "", "xyz", 17}, BoxSummary{2, 3, 4, "xyz", "xyz", 17},
                      BoxSummary{2, 3, 4, "xzy", "xzy", 25}, BoxSummary{2, 3, 4, "yxz", "yxz", 16},
                      BoxSummary{2, 3, 4, "yzx", "yzx", 19}, BoxSummary{2, 3, 4, "zxy", "zxy", 26},
                      BoxSummary{2, 3, 4, "zyx", "zyx", 21},
                      // The shortest axis fastest, the longest slowest.
                      BoxSummary{2, 3, 4, "narrowest", "yxz", 16},
                      BoxSummary{4, 1, 2, "narrowest", "xzy", 9},
                      BoxSummary{3, 5, 1, "narrowest", "zyx", 11},
                      // A tie keeps x before y before z.
                      BoxSummary{2, 2, 2, "narrowest", "xyz", 13},
                      BoxSummary{1, 1, 1, "zyx", "zyx", 7}),
    [](const ::testing::TestParamInfo<BoxSummary>& param) {
      // A case without a rule is called "default", so 2x3x4_default and 2x3x4_xyz can be told
      // apart in the list of tests although they expect the same figures.
      return std::to_string(param.param.rows) + "x" + std::to_string(param.param.columns) + "x" +
             std::to_string(param.param.layers) + "_" +
             (param.param.rule.empty() ? "default" : param.param.rule);
    });

// A command line and the part of the summary that describes its axes. The rest of the summary is
// left out on purpose, since other tests cover it.
struct AxesShown {
  const char* name;
  std::vector<std::string> arguments;
  std::string axes;  // the summary's lines between nodes: and rule:
};

// Prints the case's name; the expected text has several lines and would make the label of a
// failure hard to read.
void PrintTo(const AxesShown& shown, std::ostream* out) { *out << shown.name; }

// Another fixture without state. The cases have no -o, so nothing is written and no folder is
// needed.
class SummaryAxes : public ::testing::TestWithParam<AxesShown> {};

// The sizes are given y first and --box and --grade x first: each axis is shown, x, y and z in
// turn, with the cells, the ends and the grading it got, the numbers as a user would type them.
TEST_P(SummaryAxes, ShowEachAxisWithItsCellsEndsAndGrading) {
  // There is no "DIR/" in these arguments, so they are passed on as they are in the table.
  const Finished run = runGrid(GetParam().arguments);
  // The test ends here after a failed run: without a summary the searches below would only add
  // misleading failures.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::size_t nodes = run.out.find("\nnodes: ");
  ASSERT_NE(nodes, std::string::npos) << run.out;
  // The match at "nodes" begins with the newline before the word. The search for the end of the
  // line must start one further on, or it would find that same newline and the slice would include
  // the nodes line. The final + 1 steps to the first character of the next line.
  const std::size_t from = run.out.find('\n', nodes + 1) + 1;
  // Searched from the start of the axis lines. The slice ends just before "rule: ", so it keeps
  // the newline of the last axis, as the expected texts do.
  const std::size_t to = run.out.find("rule: ", from);
  ASSERT_NE(to, std::string::npos) << run.out;
  // The slice must match in full, so an axis too many fails as well: a rectangle has two lines and
  // may not show a z. The whole output is added to the message, as the slice alone says little
  // when it is wrong.
  EXPECT_EQ(run.out.substr(from, to - from), GetParam().axes) << run.out;
}

// A grading is shown only where it is not 1, so "1.0,2e0" leaves x bare and gives y "graded 2".
// Numbers come out in their shortest form that reads back as the same double, whatever was typed:
// "-.5" is shown as -0.5, "1e16" as 1e+16, and 0.30000000000000004 keeps its digits because 0.3 is
// another double.
INSTANTIATE_TEST_SUITE_P(
    Grid, SummaryAxes,
    ::testing::Values(
        // 30 meant along the 2 rows goes along the 3 columns: the summary shows it.
        AxesShown{"ColumnsAlongXRowsAlongY",
                  {"2", "3", "--box", "0,0,30,2"},
                  "x: 3 cells over 0 .. 30\ny: 2 cells over 0 .. 2\n"},
        AxesShown{"EachAxisGraded",
                  {"4", "4", "--box", "0,0,15,1", "--grade", "2,0.5"},
                  "x: 4 cells over 0 .. 15, graded 2\ny: 4 cells over 0 .. 1, graded 0.5\n"},
        AxesShown{"AGradingOfOneIsNone",
                  {"2", "2", "--grade", "1.0,2e0"},
                  "x: 2 cells over 0 .. 2\ny: 2 cells over 0 .. 2, graded 2\n"},
        AxesShown{"OneCell",
                  {"1", "2", "--box", "-.5,-1e-3,+.5,2"},
                  "x: 2 cells over -0.5 .. 0.5\ny: 1 cell over -0.001 .. 2\n"},
        AxesShown{"ShortestDecimalThatReadsBack",
                  {"1", "1", "--box", "0.1,0,0.30000000000000004,1e16", "--grade", "1,1"},
                  "x: 1 cell over 0.1 .. 0.30000000000000004\ny: 1 cell over 0 .. 1e+16\n"},
        AxesShown{"ABoxsThreeAxes",
                  {"2", "3", "4", "--box", "-1,-2,-3,1,2,3", "--grade", "1.5,1,0.8"},
                  "x: 3 cells over -1 .. 1, graded 1.5\ny: 2 cells over -2 .. 2\nz: 4 cells over "
                  "-3 .. 3, graded 0.8\n"},
        AxesShown{"ABoxGradedAlongZOnly",
                  {"1", "2", "5", "--grade", "1,1,1.25", "--rule", "narrowest"},
                  "x: 2 cells over 0 .. 2\ny: 1 cell over 0 .. 1\nz: 5 cells over 0 .. 5, graded "
                  "1.25\n"}),
    [](const ::testing::TestParamInfo<AxesShown>& param) { return std::string(param.param.name); });

// Every node of one hexahedron shares it with node 1: the profile is 0 + 1 + ... + 7.
TEST(GridCommandLine, ACubeOfOneElementHasTheProfileOfItsEightCorners) {
  // The smallest box there is, so the figures can be checked in the head and do not lean on
  // enumerated.
  const Finished run = runGrid({"1", "1", "1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // With no --rule the order is xyz. The bandwidth is the distance from node 8 to node 1; by the
  // formula used for the larger boxes it is 1 + 2 + 2 x 2 = 7.
  EXPECT_EQ(run.out,
            "elements: 1\nnodes: 8\nx: 1 cell over 0 .. 1\ny: 1 cell over 0 .. 1\nz: 1 cell over 0 "
            ".. 1\nrule: xyz\nbandwidth: 7\nprofile: 28\n");
}

// Profiles beyond 64 bits are shown exactly: the row rule's closed form above, and a cube's of n
// cells along each axis, whose node off the lowest line along x, y, z reaches back 1, n + 1,
// (n + 1)^2, in 128 bits.
TEST(GridCommandLine, ShowsAProfileBeyondSixtyFourBitsExactly) {
  // The side is chosen between two limits. The (3000000000 + 1)^2 nodes, about 9.000000006e18,
  // still fit in 64 bits, so the size is accepted; the profile is near 2.7e28 and does not fit.
  const WideCount side = 3'000'000'000;
  // The formula of rowRuleProfile with rows and columns both equal to side. It is written out
  // again because that function computes in 64 bits. The operands are of the wide type from the
  // start, so no partial product is cut short.
  const WideCount rows = side * ((side + 1) + side * (side + 2)) + side;
  // No -o is given, so the summary is asked for without a file. A mesh of 9e18 elements could not
  // be written out, so figures at this size have to come from formulas.
  const Finished rectangle = runGrid({"3000000000", "3000000000"});
  EXPECT_EQ(rectangle.exitCode, 0) << rectangle.err;
  // The newline on each side makes the number match in full; without them a printed number with
  // further digits behind would pass.
  EXPECT_NE(rectangle.out.find("\nprofile: " + decimal(rows) + "\n"), std::string::npos)
      << rectangle.out;
  const WideCount n = 10'000;
  // The number of nodes that are not on the lowest line along a given axis: n choices along that
  // axis and n + 1 along each of the other two. It is the same for the three axes of a cube.
  const WideCount offLowestLine = n * (n + 1) * (n + 1);
  // Each such node adds 1 for x, n + 1 for y and (n + 1)^2 for z. With n = 1 that gives 4 x (1 + 2
  // + 4) = 28, the profile of the single hexahedron tested above. With n = 10000 it is about 1e20,
  // past the largest 64-bit number of some 9.2e18.
  const WideCount cube = offLowestLine * (1 + (n + 1) + (n + 1) * (n + 1));
  const Finished box = runGrid({"10000", "10000", "10000"});
  EXPECT_EQ(box.exitCode, 0) << box.err;
  EXPECT_NE(box.out.find("\nprofile: " + decimal(cube) + "\n"), std::string::npos) << box.out;
}

// A box is written to every output as a rectangle is, the summary naming each file once all are
// in place, on standard error when the mesh goes to standard output.
TEST(GridCommandLine, ABoxIsWrittenToEveryOutputAndSummarised) {
  ScratchFolder scratch;
  // --format is meant for "-", which has no extension to go by. The two files keep the formats of
  // their own extensions although the option is on the same line.
  const Finished run = runGrid({"2", "3", "4", "--rule", "narrowest", "-o", scratch / "a.vtu", "-o",
                                scratch / "b.inp", "--format", "msh", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // rfind with position 0 can match at the very start only, so this asks whether the output begins
  // with the header. It also shows that no line of the summary got in front of the mesh.
  EXPECT_EQ(run.out.rfind("$MeshFormat\n4.1 0 8\n", 0), 0U) << run.out.substr(0, 40);
  // The order is given as a constant, not read back from the output: y has 3 nodes, x 4 and z 5,
  // so the narrowest numbering runs yxz. The sizes are passed as rows, columns, layers.
  const BoxFigures figures = enumerated(AxisOrder::Yxz, 2, 3, 4);
  // With the mesh on standard output the summary must go elsewhere, or it would become part of the
  // mesh. The last line gives the size of what went to standard output, which is the length of the
  // captured text itself.
  EXPECT_EQ(
      run.err,
      "elements: 24\nnodes: 60\nx: 3 cells over 0 .. 3\ny: 2 cells over 0 .. 2\nz: 4 cells "
      "over 0 .. 4\nrule: yxz\nbandwidth: " +
          std::to_string(figures.bandwidth) + "\nprofile: " + std::to_string(figures.profile) +
          "\nwrote: " + withSize(scratch / "a.vtu") + "\nwrote: " + withSize(scratch / "b.inp") +
          "\nwrote: - (" + std::to_string(run.out.size()) + " bytes)\n");
  const std::map<std::string, std::string> files = folderContents(scratch.path());
  // Ends the test if a file is missing, before at() is called on its name, which would throw. A
  // leftover third file fails as well.
  ASSERT_EQ(files.size(), 2U);
  // The counts in the file's header have to agree with the summary: 60 nodes and 24 elements.
  EXPECT_NE(files.at("a.vtu").find("NumberOfPoints=\"60\" NumberOfCells=\"24\""),
            std::string::npos);
  // C3D8 is Abaqus's name for the eight-node brick, so this tells that the box was written as
  // hexahedra and not as flat elements.
  EXPECT_NE(files.at("b.inp").find("\n*Element, type=C3D8\n"), std::string::npos);
}

// --cells naming the default cells changes no byte of the run; the other cells are named on the
// summary's element line, whose count is of them, and the nodes are theirs.
TEST(GridCommandLine, TheSummaryNamesTheCellsOnlyWhenTheyAreNotTheDefault) {
  // The first entry spells out its type because the list's element type is deduced from it; the
  // braced entries that follow have none of their own. The names are given in several cases, as
  // --cells takes them without regard to case.
  for (const std::vector<std::string>& defaults :
       {std::vector<std::string>{"2", "3", "--cells", "quad"},
        {"2", "3", "--cells=QUAD"},
        {"2", "3", "4", "--cells", "hexahedron"},
        {"2", "3", "4", "--cells", "Hexahedron"}}) {
    std::vector<std::string> without = defaults;
    // Removes the --cells option from the end, which is where each entry has it. Joined by an
    // equals sign it is one argument, "--cells=QUAD", and the last string starts with "--".
    // Otherwise it is two, "--cells" and "quad", and the last string does not.
    without.resize(without.size() - (without.back().starts_with("--") ? 1 : 2));
    const Finished given = runGrid(defaults);
    const Finished plain = runGrid(without);
    EXPECT_EQ(given.exitCode, 0) << given.err;
    // Both streams are compared with those of the run without the option, so there is no expected
    // text to maintain here.
    EXPECT_EQ(given.out, plain.out) << defaults.back();
    EXPECT_EQ(given.err, plain.err) << defaults.back();
  }
  // The arguments and the first two lines of the summary. It is local because nothing outside this
  // test uses it.
  struct Named {
    std::vector<std::string> arguments;
    std::string opening;
  };
  // The counts follow from the 6 quadrilaterals and 24 hexahedra. Each quadrilateral gives 2
  // triangles, so 12, and each hexahedron 6 tetrahedra, so 144, both on the corner nodes alone.
  // Second-order cells add a node between two corners along each axis: (2 x 2 + 1) x (2 x 3 + 1) =
  // 35 for the rectangle, and 5 x 7 x 9 = 315 for the box.
  for (const auto& [arguments, opening] :
       {Named{{"2", "3", "--cells", "triangle"}, "elements: 12 triangles\nnodes: 12\n"},
        Named{{"2", "3", "--cells", "quad9"}, "elements: 6 nine-node quadrilaterals\nnodes: 35\n"},
        Named{{"2", "3", "4", "--cells", "tetra"}, "elements: 144 tetrahedra\nnodes: 60\n"},
        Named{{"2", "3", "4", "--cells", "hexahedron27"},
              "elements: 24 27-node hexahedra\nnodes: 315\n"}}) {
    ScratchFolder scratch;
    std::vector<std::string> line = arguments;
    // The table's arguments are copied first, as the loop variable is const. An output is added so
    // that the size on the "wrote:" line is checked for these cells as well.
    line.insert(line.end(), {"-o", scratch / "m.vtu"});
    const Finished run = runGrid(line);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The opening must stand at the start of the output and be followed at once by the axes, which
    // still count grid cells: 3 and 2, not the number of triangles. For the boxes the z line comes
    // next and is not compared.
    EXPECT_EQ(run.out.rfind(opening + "x: 3 cells over 0 .. 3\ny: 2 cells over 0 .. 2\n", 0), 0U)
        << run.out;
    EXPECT_NE(run.out.find("\nwrote: " + withSize(scratch / "m.vtu") + "\n"), std::string::npos)
        << run.out;
  }
}

// Each wrote: line gives the bytes of its file as it lies on disk, in every format and encoding,
// over meshes whose numbers cross 99/100 and whose coordinates are negative; the picture's is a
// bound, at least its bytes.
TEST(GridCommandLine, TheSummaryGivesTheBytesOfEveryFileWritten) {
  // The first mesh has 9 x 11 = 99 elements and 10 x 12 = 120 nodes, so node numbers go from two
  // digits to three, where a size worked out with a fixed width would be off. The minus signs and
  // fractions of the box vary the length of the coordinates in the same way. The entries end in
  // options only, so more arguments can be appended.
  const std::vector<std::vector<std::string>> meshes{
      {"9", "11", "--box", "-3,-1e-3,-0.5,2.25", "--grade", "1.1,0.9"},
      {"3", "4", "5", "--box", "-1,-2,-3,0,0,-2.5", "--rule", "zyx"},
      // The set's pieces with ghosts: two layers reach across the box's pieces, clipped.
      {"7", "5", "--ghost-layers", "1", "--rule", "columns"},
      {"3", "4", "5", "--ghost-layers", "2"},
  };
  for (const std::vector<std::string>& mesh : meshes) {
    // Each mesh is run twice, as a size computed for text says nothing about the size of binary
    // data.
    for (const bool binary : {false, true}) {
      // Adds the mesh and the encoding to failures inside the loop. Only the first two sizes are
      // shown, so the two 3 x 4 x 5 boxes have the same label.
      SCOPED_TRACE(mesh.front() + " x " + mesh.at(1) + (binary ? " binary" : " ascii"));
      // Made inside the loops, so each pass writes into an empty folder and never measures a file
      // from the pass before.
      ScratchFolder scratch;
      std::vector<std::string> arguments = mesh;
      for (const char* file : {"a.vtu", "b.vtk", "c.msh", "e.inp", "f.svg"}) {
        arguments.insert(arguments.end(), {"-o", scratch / file});
      }
      // --parts concerns the .pvtu alone. It must come with one, as the table of refusals shows
      // that the option is refused when no output is a .pvtu.
      arguments.insert(arguments.end(), {"--parts", "2", "-o", scratch / "g.pvtu", "--format",
                                         "msh2", "-o", scratch / "d.msh"});
      if (binary) {
        arguments.emplace_back("--binary");
      }
      const Finished run = runGrid(arguments);
      // Ends the test on failure, because the sizes of the files are read next and the files would
      // not be there.
      ASSERT_EQ(run.exitCode, 0) << run.err;
      // These five must show their exact size. The picture is absent from the list because its
      // line gives only a bound, and the set because its line gives a total.
      for (const char* file : {"a.vtu", "b.vtk", "c.msh", "d.msh", "e.inp"}) {
        EXPECT_NE(run.out.find("\nwrote: " + withSize(scratch / file) + "\n"), std::string::npos)
            << run.out;
      }
      // The line of a set gives the sum for the .pvtu and its two pieces, not a size for each.
      // Only the end of the line is searched for, so the names of the pieces are left to the test
      // of sets.
      EXPECT_NE(
          run.out.find("; " + std::to_string(setSize(scratch / "g.pvtu", 2)) + " bytes in all)\n"),
          std::string::npos)
          << run.out;
      // The slash that joins folder and file binds tighter than the plus signs, so this is the
      // text up to the number, with the full path in the middle.
      const std::string picture = "\nwrote: " + scratch / "f.svg" + " (at most ";
      const std::size_t at = run.out.find(picture);
      // The position is used as an offset below, so a missing line has to end the test here.
      ASSERT_NE(at, std::string::npos) << run.out;
      // stoull reads the digits and stops at the first other character, so the rest of the line
      // does no harm. The comparison goes one way only: a bound above the real size is allowed,
      // one below it is not.
      EXPECT_GE(std::stoull(run.out.substr(at + picture.size())),
                std::filesystem::file_size(scratch.path() / "f.svg"));
    }
  }
}

// A .pvtu is written with its pieces, which the summary names by the first and the last; without
// --parts it has one. A --format that another output takes does not concern it.
TEST(GridCommandLine, ASetIsWrittenAndSummarisedWithItsPieces) {
  ScratchFolder scratch;
  // Two sets share one --parts, and each gets four pieces of its own. The vtk format is taken by
  // "-". With no such output, a --format other than vtu is refused next to a .pvtu, as the case
  // PvtuInAnotherFormat shows.
  const Finished run = runGrid({"4", "4", "--parts", "4", "-o", scratch / "a.pvtu", "-o",
                                scratch / "b.pvtu", "--format", "vtk", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The output has to begin with the header of the VTK file, so the summary cannot have been
  // printed there.
  EXPECT_EQ(run.out.rfind("# vtk DataFile", 0), 0U) << run.out.substr(0, 40);
  // The row rule on 4 x 4 gives a bandwidth of 4 + 2 = 6 and a profile of 4 + 4 x (5 + 4 x 6) =
  // 120. Pieces are numbered from 0, so the last of four is _3. The three outputs are listed in
  // the order of the command line.
  EXPECT_EQ(run.err,
            "elements: 16\nnodes: 25\nx: 4 cells over 0 .. 4\ny: 4 cells over 0 .. "
            "4\nrule: rows\nbandwidth: 6\nprofile: " +
                std::to_string(rowRuleProfile(4, 4)) + "\nwrote: " + scratch / "a.pvtu" +
                " (pieces " + scratch / "a_0.vtu" + " .. " + scratch / "a_3.vtu" + "; " +
                std::to_string(setSize(scratch / "a.pvtu", 4)) + " bytes in all)\nwrote: " +
                scratch / "b.pvtu" + " (pieces " + scratch / "b_0.vtu" + " .. " +
                scratch / "b_3.vtu" + "; " + std::to_string(setSize(scratch / "b.pvtu", 4)) +
                " bytes in all)\nwrote: - (" + std::to_string(run.out.size()) + " bytes)\n");
  const std::map<std::string, std::string> files = folderContents(scratch.path());
  // Two sets of one .pvtu and four pieces each make 10 files. The count is taken before the second
  // run below adds more files to the same folder.
  EXPECT_EQ(files.size(), 10U);
  for (const char* name : {"a_0.vtu", "a_3.vtu", "b_2.vtu"}) {
    // Ends the test if the piece is missing, since at() would throw in the next statement.
    ASSERT_EQ(files.count(name), 1U) << name;
    EXPECT_NE(files.at(name).find("<VTKFile type=\"UnstructuredGrid\""), std::string::npos);
  }
  // A piece is named without its folder, so a set can be moved as a whole and still be opened.
  EXPECT_NE(files.at("a.pvtu").find("<Piece Source=\"a_3.vtu\"/>"), std::string::npos);

  // Without --parts there is a single piece, _0, and the summary's wording changes with it:
  // "piece" and one name instead of "pieces" and a range.
  const Finished one = runGrid({"2", "3", "-o", scratch / "one.pvtu"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(
      one.out.find("\nwrote: " + scratch / "one.pvtu" + " (piece " + scratch / "one_0.vtu" + "; " +
                   std::to_string(setSize(scratch / "one.pvtu", 1)) + " bytes in all)\n"),
      std::string::npos)
      << one.out;
}

// Without -o the run still shows its figures, and says that it wrote nothing.
TEST(GridCommandLine, RowsIsTheDefaultRuleAndNoOutputIsSaid) {
  // The plain call, with the figures typed out in full rather than built from helpers, so an error
  // in unitAxis or rowRuleProfile cannot pass unseen.
  const Finished run = runGrid({"2", "3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "elements: 6\nnodes: 12\nx: 3 cells over 0 .. 3\ny: 2 cells over 0 .. 2\nrule: "
            "rows\nbandwidth: 5\nprofile: 41\n");
  // Having no output is not an error: the status is 0, and the remark is kept apart from the
  // figures on standard error.
  EXPECT_EQ(run.err, "rectmesh-grid: no file written; give -o FILE\n");
}

// The double dash ends the options, so "2" and "3" are taken as the size although an option and
// its file came before. The -o in front takes one file here and must not swallow what follows.
TEST(GridCommandLine, PositionalsAfterADoubleDashAreTheSize) {
  ScratchFolder scratch;
  const Finished run = runGrid({"-o", scratch / "m.vtu", "--", "2", "3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The same figures as for 2 x 3 without a double dash, followed by the file's line.
  EXPECT_EQ(run.out,
            "elements: 6\nnodes: 12\nx: 3 cells over 0 .. 3\ny: 2 cells over 0 .. 2\nrule: "
            "rows\nbandwidth: 5\nprofile: 41\nwrote: " +
                withSize(scratch / "m.vtu") + "\n");
  EXPECT_NE(readWhole(scratch.path() / "m.vtu").find("<VTKFile"), std::string::npos);
}

// "-o=FILE" is FILE, as "--output=FILE" is, not a file whose name starts with '='.
TEST(GridCommandLine, AnEqualsSignJoinsTheShortOutputOptionToItsFile) {
  ScratchFolder scratch;
  // --quiet silences the summary, which leaves the file itself as the only trace of how the
  // argument was read.
  const Finished run = runGrid({"2", "3", "--quiet", "-o=" + scratch / "a.vtu"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The two streams are joined, so one comparison shows that neither holds a character.
  EXPECT_EQ(run.out + run.err, "");
  const std::map<std::string, std::string> files = folderContents(scratch.path());
  // Exactly one file, and the name looked up below has no equals sign in front. Had the sign been
  // taken as part of the path, nothing of that name would be in the folder.
  ASSERT_EQ(files.size(), 1U);
  EXPECT_NE(files.at("a.vtu").find("<VTKFile"), std::string::npos);
}

// A way of naming a format in capitals or mixed case, or a choice between the two Gmsh versions,
// and the output that must result.
struct Cased {
  const char* name;
  std::vector<std::string> arguments;  // "DIR/" is the scratch folder
  std::string file;                    // the one file written, named as typed; "-": stdout
  std::string opening;                 // how that format's file begins
};

// Labels a failing case by its name, as for the other parameter types of these tests.
void PrintTo(const Cased& cased, std::ostream* out) { *out << cased.name; }

// No state here either; a folder is made in the test body for each case.
class FormatInAnyCase : public ::testing::TestWithParam<Cased> {};

TEST_P(FormatInAnyCase, IsTheFormatOfThatName) {
  ScratchFolder scratch;
  // --quiet comes first for each case, so standard output holds the mesh or nothing and its first
  // characters can be compared.
  std::vector<std::string> arguments{"2", "3", "--quiet"};
  for (const std::string& argument : GetParam().arguments) {
    arguments.push_back(inScratch(argument, scratch));
  }
  const Finished run = runGrid(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // "-" marks the cases that write to standard output. They are checked in the captured text and
  // must leave the folder empty; the others are checked in the one file they write.
  if (GetParam().file == "-") {
    EXPECT_EQ(run.out.rfind(GetParam().opening, 0), 0U) << run.out.substr(0, 80);
    EXPECT_TRUE(folderContents(scratch.path()).empty());
  } else {
    const std::map<std::string, std::string> files = folderContents(scratch.path());
    // Both assertions come before the entry is used: begin() of an empty map must not be
    // dereferenced, and with one file there is no doubt which is meant.
    ASSERT_EQ(files.size(), 1U);
    // The name must come back as typed, "A.VTU" and not "a.vtu": case is ignored when the format
    // is looked up, not when the file is made.
    ASSERT_EQ(files.begin()->first, GetParam().file);
    // Only the opening is compared, which is enough to tell the formats apart; of the contents a
    // failure shows no more than 80 characters.
    EXPECT_EQ(files.begin()->second.rfind(GetParam().opening, 0), 0U)
        << files.begin()->second.substr(0, 80);
  }
}

// The version line in the opening is what separates the two Gmsh formats: a .msh alone gives 4.1,
// and with --format msh2 the same extension gives 2.2. The last case has a file without an
// extension, where the format can come only from --format.
INSTANTIATE_TEST_SUITE_P(
    Grid, FormatInAnyCase,
    ::testing::Values(
        Cased{"UpperCaseExtension", {"-o", "DIR/A.VTU"}, "A.VTU", "<?xml"},
        Cased{"MixedCaseExtension", {"-o", "DIR/b.Msh"}, "b.Msh", "$MeshFormat"},
        Cased{"UpperCaseName", {"--format", "VTK", "-o", "-"}, "-", "# vtk"},
        Cased{"MixedCaseName", {"--format", "Inp", "-o", "-"}, "-", "*Heading"},
        Cased{"MshIsGmsh41", {"-o", "DIR/new.msh"}, "new.msh", "$MeshFormat\n4.1 0 8\n"},
        Cased{"Msh2MakesAMshFileGmsh22",
              {"--format", "msh2", "-o", "DIR/old.msh"},
              "old.msh",
              "$MeshFormat\n2.2 0 8\n"},
        Cased{
            "Msh2ToStandardOutput", {"--format", "MSH2", "-o", "-"}, "-", "$MeshFormat\n2.2 0 8\n"},
        Cased{
            "UpperCaseNameForAFile", {"--format", "SVG", "-o", "DIR/picture"}, "picture", "<?xml"}),
    [](const ::testing::TestParamInfo<Cased>& param) { return std::string(param.param.name); });

// Over the default box of unit cells every node lies on whole numbers, written as such: node 8
// of 1 x 50 is at 7, 0, not 7.000000000000001.
TEST(GridCommandLine, TheDefaultBoxPutsEveryNodeOnWholeNumbers) {
  // The inp format is used because it lists each node on a line of text, and --quiet keeps other
  // output away from it.
  const Finished run = runGrid({"1", "50", "--quiet", "--format", "inp", "-o", "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::size_t begin = run.out.find("*Node\n");
  const std::size_t end = run.out.find("*Element");
  // Both positions go into the slice below, so a missing section ends the test here.
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The 6 is the length of "*Node\n", the newline included, so the slice starts at the first node
  // and ends before "*Element". Each line read from it is one node.
  std::istringstream nodes(run.out.substr(begin + 6, end - begin - 6));
  std::int32_t count = 0;
  for (std::string line; std::getline(nodes, line);) {
    // Nodes are numbered from 1 while count starts at 0, hence the + 1.
    const std::int32_t node = count + 1;
    const std::int32_t x = count % 51;
    const std::int32_t y = count / 51;
    // The text is compared, not the value: 7.000000000000001 would pass as close enough to 7 in a
    // numeric comparison with a tolerance.
    EXPECT_EQ(line, std::to_string(node) + ", " + std::to_string(x) + ", " + std::to_string(y));
    ++count;
  }
  // Two rows of 51 nodes. This also catches an empty section, for which the loop would have
  // checked nothing.
  EXPECT_EQ(count, 102);
}

// The summary shows where each corner went.
TEST(GridCommandLine, NegativeBoxCornersAreTypedAsUsersTypeThem) {
  // A value that starts with a minus sign looks like an option. It has to be taken as the value of
  // --box both as a separate argument and after an equals sign. The last entry adds numbers
  // without a leading zero, an exponent and a plus sign.
  for (const auto& [box, axes] :
       {std::pair{std::vector<std::string>{"--box", "-1,-1,1,1"},
                  "x: 3 cells over -1 .. 1\ny: 2 cells over -1 .. 1\n"},
        std::pair{std::vector<std::string>{"--box=-1,-1,1,1"},
                  "x: 3 cells over -1 .. 1\ny: 2 cells over -1 .. 1\n"},
        std::pair{std::vector<std::string>{"--box", "-.5,-1e-3,+.5,2"},
                  "x: 3 cells over -0.5 .. 0.5\ny: 2 cells over -0.001 .. 2\n"}}) {
    std::vector<std::string> arguments{"2", "3"};
    arguments.insert(arguments.end(), box.begin(), box.end());
    const Finished run = runGrid(arguments);
    EXPECT_EQ(run.exitCode, 0) << box.back() << ": " << run.err;
    // The axis lines must stand directly between the node count and the rule, so nothing else can
    // have been printed among them. "+.5" is shown as 0.5 and "-1e-3" as -0.001.
    EXPECT_NE(run.out.find("\nnodes: 12\n" + std::string(axes) + "rule: rows\n"), std::string::npos)
        << box.back() << ": " << run.out;
    // The comparison is exact, so a complaint or warning about an argument that begins with a
    // minus sign would fail here.
    EXPECT_EQ(run.err, "rectmesh-grid: no file written; give -o FILE\n");
  }
}

// Silence on both streams is what success looks like with --quiet. Since a program that did
// nothing would be silent too, the file is looked at as well.
TEST(GridCommandLine, QuietPrintsNothing) {
  ScratchFolder scratch;
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "a.vtu"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out + run.err, "");
  // Only that something was written is asked for; what a VTU file holds is checked in other tests.
  EXPECT_FALSE(readWhole(scratch.path() / "a.vtu").empty());
}

}  // namespace
}  // namespace rectmesh::test
