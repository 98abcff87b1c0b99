/*
 * Builds grids from evenly spaced, graded or explicitly given node lines and checks the
 * coordinates and the errors that result. Accepted input is tested in two ways: graded lines
 * against a closed formula within tolerances, uniform lines by exact equality of doubles. Refused
 * input sits in two tables whose rows carry the expected axis, fault and full message, so a change
 * of wording in the library fails here too. A grid has one more line than cells on each axis, and
 * the tests rely on that when they index the lines.
 */
#include <rectmesh/mesh/grid_geometry.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace rectmesh::test {
namespace {

// Shared by the refusal tables, for input that is not finite and for the text the message prints
// for it.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A span has no equality operator, so the lines are copied into a vector that EXPECT_EQ can
// compare and print whole.
std::vector<double> asVector(std::span<const double> lines) { return {lines.begin(), lines.end()}; }

TEST(GridGeometry, UniformSpacesLinesEvenlyOverTheBox) {
  // Arguments run rows, columns, then the box as x0, y0, x1, y1. Four columns over a length of 2
  // give steps of 0.5 and five xs; two rows over a length of 1 give three ys.
  const GridGeometry geometry = GridGeometry::uniform(2, 4, Box{-1.0, 10.0, 1.0, 11.0});
  EXPECT_EQ(geometry.rows(), 2);
  EXPECT_EQ(geometry.columns(), 4);
  EXPECT_EQ(asVector(geometry.xs()), (std::vector<double>{-1.0, -0.5, 0.0, 0.5, 1.0}));
  EXPECT_EQ(asVector(geometry.ys()), (std::vector<double>{10.0, 10.5, 11.0}));
}

TEST(GridGeometry, ExplicitLinesAreKeptAsGiven) {
  // The two ys are neighbouring doubles, the narrowest cell possible at -3, and 0.1 breaks any
  // even spacing. Both must come back bit for bit, so explicit lines are neither rounded nor
  // respaced.
  const GridGeometry geometry =
      GridGeometry::explicitLines(1, 2, {0.0, 0.1, 5.0}, {-3.0, std::nextafter(-3.0, 0.0)});
  EXPECT_EQ(asVector(geometry.xs()), (std::vector<double>{0.0, 0.1, 5.0}));
  EXPECT_EQ(asVector(geometry.ys()), (std::vector<double>{-3.0, std::nextafter(-3.0, 0.0)}));
}

struct Grading {
  std::int32_t cells;
  double grade;
  double lower;
  double upper;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter when a
// case fails; without it the struct would show as raw bytes.
void PrintTo(const Grading& grading, std::ostream* out) {
  *out << grading.cells << " cells graded " << grading.grade << " over [" << grading.lower << ", "
       << grading.upper << "]";
}

class GradedLines : public ::testing::TestWithParam<Grading> {};

// Each cell is grade times the one before, the ends lie exactly on the box, and the lines are
// those of x_k = x0 + L (g^k - 1) / (g^n - 1).
TEST_P(GradedLines, GrowGeometricallyBetweenExactEnds) {
  // The cells under test are rows, so the progression runs along y while x has a single ungraded
  // cell.
  const Grading& grading = GetParam();
  const GridGeometry geometry = GridGeometry::graded(
      grading.cells, 1, Box{0.0, grading.lower, 1.0, grading.upper}, 1.0, grading.grade);
  const std::vector<double> ys = asVector(geometry.ys());
  // Fatal on purpose: front, back and the indexing below need the full number of lines.
  ASSERT_EQ(ys.size(), static_cast<std::size_t>(grading.cells) + 1);
  // Exact equality, unlike the interior lines: the ends must be the box's own doubles, not the
  // result of a rounded sum.
  EXPECT_EQ(ys.front(), grading.lower);
  EXPECT_EQ(ys.back(), grading.upper);
  const double length = grading.upper - grading.lower;
  // g^k - 1 in extended precision, accurate for gradings near 1 too.
  const auto grown = [&](std::size_t k) {
    // Computes g^k - 1 as expm1(k log1p(g - 1)). For g = 1 + 1e-9 a plain power minus 1 would
    // cancel most of the significant digits, and the quotient of two such values would be too
    // rough for the 1e-12 tolerance below.
    return std::expm1(static_cast<long double>(k) *
                      std::log1p(static_cast<long double>(grading.grade) - 1));
  };
  for (std::size_t k = 1; k < ys.size(); ++k) {
    const double cell = ys[k] - ys[k - 1];
    EXPECT_GT(cell, 0.0) << k;
    // A ratio needs two cells, so the first cell has none to check, and the one-cell row of the
    // table is judged by its ends and the formula alone.
    if (k > 1) {
      // The tolerance is relative and loose because a cell is the difference of two rounded
      // coordinates, which loses digits when cells are small beside the coordinates.
      EXPECT_NEAR(cell / (ys[k - 1] - ys[k - 2]), grading.grade, 1e-9 * grading.grade) << k;
    }
    const long double progression = grading.grade == 1.0
                                        ? static_cast<long double>(k) / grading.cells
                                        : grown(k) / grown(static_cast<std::size_t>(grading.cells));
    // Scaled by the box length, so boxes of length 2e-3 and 240 are held to the same relative
    // accuracy.
    EXPECT_NEAR(ys[k], grading.lower + length * static_cast<double>(progression), 1e-12 * length)
        << k;
  }
}

// The rows cover growing and shrinking cells, a single cell, a grade of exactly 1 and one barely
// above it, boxes below and across zero, and 100000 cells, where rounding errors would have room
// to accumulate.
INSTANTIATE_TEST_SUITE_P(Table, GradedLines,
                         ::testing::Values(Grading{5, 1.5, 0.0, 2.0}, Grading{10, 0.8, -1.0, 3.0},
                                           Grading{1, 3.0, 2.0, 7.0}, Grading{200, 1.05, 0.0, 1.0},
                                           Grading{50, 1.0 + 1e-9, 0.0, 1.0},
                                           Grading{8, 1.0, 1.0, 9.0}, Grading{7, 0.5, -3.5, -1.25},
                                           Grading{1000, 1.001, -1e-3, 1e-3},
                                           Grading{100000, 0.99999, -0.1, 0.7},
                                           Grading{40, 1.3, -250.0, -10.0}));

TEST(GridGeometry, AGradingOfOneIsUniformAndGradingsActPerAxis) {
  const Box box{0.0, 0.0, 3.0, 2.0};
  const GridGeometry graded = GridGeometry::graded(4, 3, box, 1.0, 2.0);
  const GridGeometry uniform = GridGeometry::uniform(4, 3, box);
  // Exact, not approximate: a grade of 1 must give the very doubles that uniform gives.
  EXPECT_EQ(asVector(graded.xs()), asVector(uniform.xs()));
  // Four rows of grade 2 have widths in the ratio 1 : 2 : 4 : 8, which sum to 15. Over a length of
  // 2 the lines fall at 2 times 0, 1, 3, 7 and 15 fifteenths.
  const std::vector<double> expected{0.0, 2.0 / 15, 6.0 / 15, 14.0 / 15, 2.0};
  ASSERT_EQ(graded.ys().size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // Allows a few units in the last place, since fifteenths have no exact double and the two
    // sides may round differently.
    EXPECT_DOUBLE_EQ(graded.ys()[k], expected[k]) << k;
  }
}

// One refused construction. The call is stored as a function so that it runs inside the test's try
// block and not while the table is being built.
struct Refusal {
  const char* name;
  std::function<void()> build;
  Axis axis;
  GeometryFault fault;
  std::string message;  // the whole of what()
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

// Callers that catch std::invalid_argument, as before GeometryError, still catch every refusal.
static_assert(std::is_base_of_v<std::invalid_argument, GeometryError>);

class GeometryRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(GeometryRefusal, SaysWhereAndWhatIsWrong) {
  try {
    // A build that returns reaches FAIL, and an exception of another type escapes the handler and
    // fails the test as well.
    GetParam().build();
    FAIL() << "no exception";
  } catch (const GeometryError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
    EXPECT_EQ(error.axis(), GetParam().axis);
    EXPECT_EQ(error.fault(), GetParam().fault);
  }
}

// The default box spans 0 to 1 on both axes, as the expected messages below show with their [0,
// 1].
const Box unit{};

// Each row breaks one rule and satisfies the others it could be confused with. Zero columns come
// with one x, which is the right number of lines for zero cells, so only the cell count can be at
// fault. RepeatedX shows that equal neighbours are refused like decreasing ones.
INSTANTIATE_TEST_SUITE_P(
    Table, GeometryRefusal,
    ::testing::Values(
        Refusal{"ExplicitWithoutColumns",
                [] {
                  (void)GridGeometry::explicitLines(1, 0, {0.0}, {0.0, 1.0});
                },
                Axis::X, GeometryFault::TooFewCells,
                "GridGeometry: columns must be at least 1, got 0"},
        Refusal{"TooFewXs",
                [] {
                  (void)GridGeometry::explicitLines(1, 2, {0.0, 1.0}, {0.0, 1.0});
                },
                Axis::X, GeometryFault::WrongLineCount,
                "GridGeometry: xs has 2 values; 2 columns need 3"},
        Refusal{"TooManyYs",
                [] {
                  (void)GridGeometry::explicitLines(1, 1, {0.0, 1.0}, {0.0, 1.0, 2.0});
                },
                Axis::Y, GeometryFault::WrongLineCount,
                "GridGeometry: ys has 3 values; 1 rows need 2"},
        Refusal{"RepeatedX",
                [] {
                  (void)GridGeometry::explicitLines(1, 2, {0.0, 0.5, 0.5}, {0.0, 1.0});
                },
                Axis::X, GeometryFault::NotIncreasing,
                "GridGeometry: xs[2] = 0.5 is not above xs[1] = 0.5; node lines must be strictly "
                "increasing"},
        Refusal{"DecreasingY",
                [] {
                  (void)GridGeometry::explicitLines(2, 1, {0.0, 1.0}, {0.0, 2.0, 1.0});
                },
                Axis::Y, GeometryFault::NotIncreasing,
                "GridGeometry: ys[2] = 1 is not above ys[1] = 2; node lines must be strictly "
                "increasing"},
        Refusal{"NanX",
                [] {
                  (void)GridGeometry::explicitLines(1, 1, {nan, 1.0}, {0.0, 1.0});
                },
                Axis::X, GeometryFault::NotFinite, "GridGeometry: xs[0] must be finite, got nan"},
        Refusal{"InfiniteY",
                [] {
                  (void)GridGeometry::explicitLines(1, 1, {0.0, 1.0}, {0.0, inf});
                },
                Axis::Y, GeometryFault::NotFinite, "GridGeometry: ys[1] must be finite, got inf"}),
    [](const ::testing::TestParamInfo<Refusal>& refusal) {
      // The name becomes part of the test's name, so it must be unique in its table and hold only
      // letters, digits and underscores.
      return std::string(refusal.param.name);
    });

// Holds plain arguments instead of a stored call, because the same input goes to two or three
// entry points that must give the same answer.
struct GradedRefusal {
  const char* name;
  std::int32_t rows;
  std::int32_t columns;
  Box box;
  double gradeX;
  double gradeY;
  Axis axis;
  GeometryFault fault;
  std::string message;  // the whole of what()
};

void PrintTo(const GradedRefusal& refusal, std::ostream* out) { *out << refusal.name; }

class GradedGeometryRefusal : public ::testing::TestWithParam<GradedRefusal> {};

// checkGraded refuses exactly what graded refuses, and uniform what graded refuses at 1, 1.
TEST_P(GradedGeometryRefusal, SaysWhereAndWhatIsWrongBeforeBuilding) {
  // The closures capture this by reference; they run only within this test body, while the
  // parameter is alive.
  const GradedRefusal& refusal = GetParam();
  std::vector<std::function<void()>> builds{
      [&] {
        (void)GridGeometry::graded(refusal.rows, refusal.columns, refusal.box, refusal.gradeX,
                                   refusal.gradeY);
      },
      [&] {
        GridGeometry::checkGraded(refusal.rows, refusal.columns, refusal.box, refusal.gradeX,
                                  refusal.gradeY);
      }};
  // uniform takes no grades, so it can be compared only where both are 1. Its errors must then
  // match those of graded word for word, even where the text mentions gradeX 1.
  if (refusal.gradeX == 1.0 && refusal.gradeY == 1.0) {
    builds.emplace_back(
        [&] { (void)GridGeometry::uniform(refusal.rows, refusal.columns, refusal.box); });
  }
  for (std::size_t index = 0; index < builds.size(); ++index) {
    try {
      builds[index]();
      // Not fatal, so the remaining builds still run and the index tells which of them accepted
      // the input.
      ADD_FAILURE() << "no exception from build " << index;
    } catch (const GeometryError& error) {
      EXPECT_EQ(std::string(error.what()), refusal.message) << "build " << index;
      EXPECT_EQ(error.axis(), refusal.axis) << "build " << index;
      EXPECT_EQ(error.fault(), refusal.fault) << "build " << index;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GradedGeometryRefusal,
    ::testing::Values(
        GradedRefusal{"NoRows", 0, 2, unit, 1.0, 1.0, Axis::Y, GeometryFault::TooFewCells,
                      "GridGeometry: rows must be at least 1, got 0"},
        GradedRefusal{"NegativeColumns", 2, -1, unit, 1.0, 1.0, Axis::X, GeometryFault::TooFewCells,
                      "GridGeometry: columns must be at least 1, got -1"},
        GradedRefusal{"FlatBoxX", 1, 1, Box{1.0, 0.0, 1.0, 1.0}, 1.0, 1.0, Axis::X,
                      GeometryFault::EmptyInterval,
                      "GridGeometry: box x1 = 1 must be above x0 = 1"},
        GradedRefusal{"InvertedBoxY", 1, 1, Box{0.0, 2.0, 1.0, 1.0}, 1.0, 1.0, Axis::Y,
                      GeometryFault::EmptyInterval,
                      "GridGeometry: box y1 = 1 must be above y0 = 2"},
        GradedRefusal{"InfiniteBox", 1, 1, Box{0.0, 0.0, inf, 1.0}, 1.0, 1.0, Axis::X,
                      GeometryFault::NotFinite, "GridGeometry: box x1 must be finite, got inf"},
        GradedRefusal{"NanBox", 1, 1, Box{0.0, nan, 1.0, 1.0}, 1.0, 1.0, Axis::Y,
                      GeometryFault::NotFinite, "GridGeometry: box y0 must be finite, got nan"},
        GradedRefusal{"BoxWiderThanADouble", 1, 1, Box{-1e308, 0.0, 1e308, 1.0}, 1.0, 1.0, Axis::X,
                      GeometryFault::ExtentTooLarge,
                      "GridGeometry: box x1 - x0 = 1e+308 - -1e+308 is beyond the range of a "
                      "double"},
        GradedRefusal{"BoxTallerThanADouble", 3, 2, Box{0.0, -1.7e308, 1.0, 1e308}, 2.0, 0.5,
                      Axis::Y, GeometryFault::ExtentTooLarge,
                      "GridGeometry: box y1 - y0 = 1e+308 - -1.7e+308 is beyond the range of a "
                      "double"},
        GradedRefusal{"ZeroGrading", 2, 2, unit, 0.0, 1.0, Axis::X, GeometryFault::BadGrading,
                      "GridGeometry: gradeX must be finite and above 0, got 0"},
        GradedRefusal{"NegativeGrading", 2, 2, unit, 1.0, -1.5, Axis::Y, GeometryFault::BadGrading,
                      "GridGeometry: gradeY must be finite and above 0, got -1.5"},
        GradedRefusal{"InfiniteGrading", 2, 2, unit, inf, 1.0, Axis::X, GeometryFault::BadGrading,
                      "GridGeometry: gradeX must be finite and above 0, got inf"},
        GradedRefusal{"NanGrading", 2, 2, unit, 1.0, nan, Axis::Y, GeometryFault::BadGrading,
                      "GridGeometry: gradeY must be finite and above 0, got nan"},
        GradedRefusal{"ShrinkingBelowTheSmallestDouble", 1, 200, unit, 0.01, 1.0, Axis::X,
                      GeometryFault::CellsTooSmall,
                      "GridGeometry: the 200 columns of gradeX 0.01 over [0, 1] have cells too "
                      "small to represent: x line 10 = 1 is not above x line 9 = 1"},
        GradedRefusal{"GrowingBeyondTheLargestDouble", 1, 2000, Box{0.0, 0.0, 2000.0, 1.0}, 1.5,
                      1.0, Axis::X, GeometryFault::CellsTooSmall,
                      "GridGeometry: the 2000 columns of gradeX 1.5 over [0, 2000] have cells too "
                      "small to represent: x line 1 = 0 is not above x line 0 = 0"},
        GradedRefusal{"GradingOfTheLargestOrder", 3, 2, unit, 1.0, 1e308, Axis::Y,
                      GeometryFault::CellsTooSmall,
                      "GridGeometry: the 3 rows of gradeY 1e+308 over [0, 1] have cells too "
                      "small to represent: y line 1 = 0 is not above y line 0 = 0"},
        GradedRefusal{"GradingOfTheSmallestDouble", 2, 3, unit, 5e-324, 1.0, Axis::X,
                      GeometryFault::CellsTooSmall,
                      "GridGeometry: the 3 columns of gradeX 5e-324 over [0, 1] have cells too "
                      "small to represent: x line 2 = 1 is not above x line 1 = 1"},
        GradedRefusal{"BoxTooNarrowForItsColumns", 1, 4, Box{1e16, 0.0, 1.0000000000000002e16, 1.0},
                      1.0, 1.0, Axis::X, GeometryFault::CellsTooSmall,
                      "GridGeometry: the 4 columns of gradeX 1 over [1e+16, 10000000000000002] "
                      "have cells too small to represent: x line 1 = 1e+16 is not above x line 0 "
                      "= 1e+16"},
        GradedRefusal{"BoxTooNarrowForItsRows", 8, 1, Box{0.0, 1e16, 1.0, 1e16 + 4.0}, 1.0, 1.0,
                      Axis::Y, GeometryFault::CellsTooSmall,
                      "GridGeometry: the 8 rows of gradeY 1 over [1e+16, 10000000000000004] "
                      "have cells too small to represent: y line 1 = 1e+16 is not above y line 0 "
                      "= 1e+16"}),
    [](const ::testing::TestParamInfo<GradedRefusal>& refusal) {
      return std::string(refusal.param.name);
    });

// A uniform axis whose lines are all doubles, which leaves no excuse for a rounding error.
struct ExactLines {
  const char* name;
  std::int32_t cells;
  double lower;
  double step;  // the exact width of each cell: line k lies at lower + k step, a double
};

void PrintTo(const ExactLines& lines, std::ostream* out) { *out << lines.name; }

class UniformLines : public ::testing::TestWithParam<ExactLines> {};

// Where the arithmetic puts a line on a double, the line is that double, on either axis.
TEST_P(UniformLines, LieExactlyWhereTheArithmeticPutsThem) {
  const ExactLines& lines = GetParam();
  // Derived from the step, so the box length is cells times step by construction. For
  // ThirdsOfAPowerOfTwo that gives -7 + 3 * 2 = -1 and lines at -7, -5, -3 and -1, though the
  // fraction 1/3 itself is no double.
  const double upper = lines.lower + lines.cells * lines.step;
  // Both axes get the same cells and interval, so one expected value serves for x and y.
  const GridGeometry geometry =
      GridGeometry::uniform(lines.cells, lines.cells, Box{lines.lower, lines.lower, upper, upper});
  ASSERT_EQ(geometry.xs().size(), static_cast<std::size_t>(lines.cells) + 1);
  std::int32_t wrong = 0;
  for (std::int32_t k = 0; k <= lines.cells; ++k) {
    const double expected = lines.lower + k * lines.step;
    const auto index = static_cast<std::size_t>(k);
    if (geometry.xs()[index] != expected || geometry.ys()[index] != expected) {
      // Reports the first three wrong lines only, since a systematic error over 100000 cells would
      // flood the log; the total is still checked after the loop.
      if (++wrong <= 3) {
        ADD_FAILURE() << "line " << k << " at " << geometry.xs()[index] << ", "
                      << geometry.ys()[index] << ", not " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The extreme rows guard the order of arithmetic. BoxAsLongAsADoubleAllows has length 2^1023, so
// multiplying it by k = 2 before dividing by the 4 cells would overflow, and SubnormalCells has
// steps of 2^-1060, below the normal range.
INSTANTIATE_TEST_SUITE_P(
    Table, UniformLines,
    ::testing::Values(ExactLines{"FiftyUnitCells", 50, 0.0, 1.0},
                      ExactLines{"AHundredThousandUnitCells", 100000, 0.0, 1.0},
                      ExactLines{"UnitCellsAcrossZero", 100000, -50000.0, 1.0},
                      ExactLines{"NegativeBox", 12, -20.0, 0.25},
                      ExactLines{"ThirdsOfAPowerOfTwo", 3, -7.0, 2.0},
                      ExactLines{"QuartersFarFromZero", 1000, 1e6, 0.25},
                      ExactLines{"BoxAsLongAsADoubleAllows", 4, -0x1p1022, 0x1p1021},
                      ExactLines{"SubnormalCells", 8, 0.0, 0x1p-1060},
                      ExactLines{"HalvesOfAHugeBox", 6, 1e300, 0x1p990},
                      // Length times k takes more than a double's 53 bits, k steps do not.
                      ExactLines{"FortyBitCellsOfAFiftyThreeBitBox", 6561, 0.0, 1.0 - 0x1p-40}),
    [](const ::testing::TestParamInfo<ExactLines>& param) {
      return std::string(param.param.name);
    });

// Fractions no double holds are the nearest double: k / n itself.
TEST(GridGeometry, UniformLinesOverTheUnitBoxAreTheNearestDoubles) {
  // Counts without an exact reciprocal show up repeated or scaled steps: in doubles 49 * (1.0 /
  // 49) falls just short of 1, while 49.0 / 49.0 is 1.
  for (const std::int32_t cells : {3, 7, 10, 49, 1000}) {
    const GridGeometry geometry = GridGeometry::uniform(1, cells, unit);
    for (std::int32_t k = 0; k <= cells; ++k) {
      // Division is correctly rounded, so this quotient is the nearest double to k / n, and
      // equality is exact.
      EXPECT_EQ(geometry.xs()[static_cast<std::size_t>(k)],
                static_cast<double>(k) / static_cast<double>(cells))
          << k << " of " << cells;
    }
  }
}

}  // namespace
}  // namespace rectmesh::test
