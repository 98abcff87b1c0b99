#include <rectmesh/mesh/axis_lines.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/mesh/grid_geometry.hpp>

namespace rectmesh::test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// 2^-52, the distance between neighbouring doubles from 1 to 2; the narrowest boxes below are
// built as multiples of it above 1.
constexpr double epsilon = std::numeric_limits<double>::epsilon();

// Unit cells from `lower`: every line is a whole number, exactly, however the width of the box
// rounds in other forms (1.0 / 49 * 49 is not 1).
struct UnitCells {
  std::int64_t cells;
  double lower;
};

// GoogleTest calls this to print the parameter of a failing case.
void PrintTo(const UnitCells& unit, std::ostream* out) {
  *out << unit.cells << " unit cells from " << unit.lower;
}

class AxisUnitCells : public ::testing::TestWithParam<UnitCells> {};

TEST_P(AxisUnitCells, AreWholeNumbersExactly) {
  const auto [cells, lower] = GetParam();
  // The upper end is derived from the cell count, which makes the spacing exactly 1.
  const AxisLines lines = AxisLines::uniform(cells, lower, lower + static_cast<double>(cells));
  ASSERT_EQ(lines.cells(), cells);
  // Every line of the small axes, and lines spread over the large ones.
  const std::int64_t step = std::max<std::int64_t>(1, cells / 5000);
  // The step is 1 below 10000 cells, and the max keeps it from being 0 below 5000, where the loop
  // would not end. For 3'000'000'000 cells it is 600000, giving 5001 lines.
  for (std::int64_t k = 0; k <= cells; k += step) {
    // The expected sum is itself exact: both terms are whole and far below 2^53 for every row of
    // the table.
    ASSERT_EQ(lines.at(k), lower + static_cast<double>(k)) << "line " << k;
  }
  // And every line of windows where products of line and cells leave 53 bits behind.
  for (const std::int64_t from : {std::int64_t{1} << 31, std::int64_t{1} << 32, cells - 200}) {
    for (std::int64_t k = std::max<std::int64_t>(0, from - 200); k <= std::min(cells, from + 200);
         ++k) {
      ASSERT_EQ(lines.at(k), lower + static_cast<double>(k)) << "line " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AxisUnitCells,
                         ::testing::Values(UnitCells{1, 0.0}, UnitCells{3, 0.0}, UnitCells{49, 0.0},
                                           UnitCells{98, 0.0}, UnitCells{1000, -500.0},
                                           UnitCells{4096, 7.0}, UnitCells{3'000'000'000, 0.0},
                                           UnitCells{5'000'000'000, 0.0},
                                           UnitCells{(std::int64_t{1} << 40) + 3, -1e6}));

// Uniform lines over any box: ends exact, strictly increasing, each line within a few units of
// the last place of lower + (upper - lower) k / n worked out in extended precision.
struct UniformBox {
  std::int64_t cells;
  double lower;
  double upper;
};

void PrintTo(const UniformBox& box, std::ostream* out) {
  *out << box.cells << " cells over [" << box.lower << ", " << box.upper << "]";
}

class AxisUniformLines : public ::testing::TestWithParam<UniformBox> {};

TEST_P(AxisUniformLines, AreEvenlySpacedBetweenExactEnds) {
  const auto [cells, lower, upper] = GetParam();
  const AxisLines lines = AxisLines::uniform(cells, lower, upper);
  // The ends must match exactly, with no tolerance, although the lines between them may be
  // rounded. For a lower end of -0.0 the comparison does not tell the sign of zero.
  EXPECT_EQ(lines.at(0), lower);
  EXPECT_EQ(lines.at(cells), upper);
  // Converting before subtracting keeps the digits that a difference of two doubles would round
  // away.
  const long double extent = static_cast<long double>(upper) - lower;
  // Rounding error follows the size of the coordinates, not of the box, so the tolerance is scaled
  // by the larger end. Between 123.456 and 123.457 it is about 1.6e-13, against cells of 1e-6.
  const double largest = std::max(std::abs(lower), std::abs(upper));
  for (std::int64_t k = 0; k <= cells; ++k) {
    // The fraction first, so that no product overflows (valgrind works long doubles as doubles).
    const long double exact = lower + extent * (static_cast<long double>(k) / cells);
    EXPECT_NEAR(lines.at(k), static_cast<double>(exact), 6 * epsilon * largest) << "line " << k;
    if (k > 0) {
      // For 4 cells over 4 epsilon the tolerance above is wider than the whole box, and this check
      // does the work: only five doubles lie from 1 to 1 + 4 epsilon, so five increasing lines
      // must use each one.
      EXPECT_GT(lines.at(k), lines.at(k - 1)) << "line " << k;
    }
  }
}

// The ends near 1e308 leave no room for a product: 2 × 1e308 already exceeds the largest double,
// about 1.8e308, though the lines themselves are finite.
INSTANTIATE_TEST_SUITE_P(Table, AxisUniformLines,
                         ::testing::Values(UniformBox{3, 0.1, 0.7}, UniformBox{7, -1.0, 1.0},
                                           UniformBox{49, 0.0, 1.0}, UniformBox{10, 1e300, 1e308},
                                           UniformBox{5, -1e308, 0.0}, UniformBox{1, -0.0, 1e-300},
                                           UniformBox{1000, 123.456, 123.457},
                                           UniformBox{4, 1.0, 1.0 + 4 * epsilon}));

// Graded lines are GridGeometry::graded's lines, bit for bit.
struct Grading {
  std::int32_t cells;
  double lower;
  double upper;
  // Width of a cell divided by the width of the one before it: above 1 the cells widen towards
  // upper, below 1 they narrow.
  double grading;
};

void PrintTo(const Grading& grading, std::ostream* out) {
  *out << grading.cells << " cells over [" << grading.lower << ", " << grading.upper << "] graded "
       << grading.grading;
}

class AxisGradedLines : public ::testing::TestWithParam<Grading> {};

TEST_P(AxisGradedLines, AreThoseOfTheGridGeometry) {
  const auto [cells, lower, upper, grading] = GetParam();
  const AxisLines lines = AxisLines::graded(cells, lower, upper, grading);
  // One row of unit height with grading 1 fills the y axis; only the x lines are compared.
  const GridGeometry geometry =
      GridGeometry::graded(1, cells, Box{lower, 0.0, upper, 1.0}, grading, 1.0);
  ASSERT_EQ(lines.cells(), cells);
  for (std::int64_t k = 0; k <= cells; ++k) {
    // Compared without a tolerance, so changing the formula or its order of operations in just one
    // of the two classes can break this test.
    EXPECT_EQ(lines.at(k), geometry.xs()[static_cast<std::size_t>(k)]) << "line " << k;
  }
  EXPECT_EQ(lines.at(0), lower);
  EXPECT_EQ(lines.at(cells), upper);
}

TEST_P(AxisGradedLines, GrowByTheGradingFromCellToCell) {
  const auto [cells, lower, upper, grading] = GetParam();
  const AxisLines lines = AxisLines::graded(cells, lower, upper, grading);
  for (std::int64_t k = 2; k <= cells; ++k) {
    const double cell = lines.at(k) - lines.at(k - 1);
    const double before = lines.at(k - 1) - lines.at(k - 2);
    // The tolerance is relative and wide because each width is a difference of two rounded lines.
    EXPECT_NEAR(cell / before, grading, 1e-6 * grading) << "cell " << k;
  }
}

// Gradings of 1 ± 1e-12 are the delicate rows: subtracting 1 from a power so close to 1 leaves
// only about four correct digits in a double.
INSTANTIATE_TEST_SUITE_P(Table, AxisGradedLines,
                         ::testing::Values(Grading{1, 0.0, 1.0, 3.0}, Grading{2, -1.0, 1.0, 2.0},
                                           Grading{10, 0.0, 1.0, 1.5}, Grading{10, 5.0, 6.0, 0.5},
                                           Grading{100, 0.0, 10.0, 1.0 + 1e-12},
                                           Grading{100, 0.0, 10.0, 1.0 - 1e-12},
                                           Grading{1000, -3.0, 4.0, 1.01},
                                           Grading{300, 0.0, 1.0, 0.97}));

// The quotient (g^k - 1) / (g^n - 1) becomes 0 / 0 at g = 1, so this grading needs the uniform
// formula to give whole numbers here.
TEST(AxisLines, GradingOneIsUniform) {
  const AxisLines graded = AxisLines::graded(49, 0.0, 49.0, 1.0);
  const AxisLines uniform = AxisLines::uniform(49, 0.0, 49.0);
  for (std::int64_t k = 0; k <= 49; ++k) {
    EXPECT_EQ(graded.at(k), uniform.at(k)) << "line " << k;
    EXPECT_EQ(graded.at(k), static_cast<double>(k)) << "line " << k;
  }
}

// A graded axis of 10^9 cells holds no line, and its far lines are still the closed form's.
TEST(AxisLines, GradedLinesOfAHugeAxisAreClosedForms) {
  const std::int64_t cells = 1'000'000'000;
  const double grading = 1.0 + 1e-9;
  const AxisLines lines = AxisLines::graded(cells, 0.0, 1.0, grading);
  // Takes the excess over 1 from the rounded double, not from the literal 1e-9, so that the
  // expected lines belong to the grading actually passed in.
  const long double logGrading = std::log1pl(static_cast<long double>(grading) - 1.0L);
  for (const std::int64_t k : {std::int64_t{1}, std::int64_t{12345}, cells / 2, cells - 1}) {
    // g^n is close to e here, so the middle line lies near (e^0.5 - 1) / (e - 1) = 0.378, well
    // away from the 0.5 of a uniform axis.
    const long double exact = std::expm1l(k * logGrading) / std::expm1l(cells * logGrading);
    EXPECT_NEAR(lines.at(k), static_cast<double>(exact), 1e-12) << "line " << k;
  }
  EXPECT_EQ(lines.at(cells), 1.0);
}

TEST(AxisLines, ExplicitLinesAreKeptAsGiven) {
  // The second line is the very next double after -3, the narrowest cell that still increases.
  const std::vector<double> given{-3.0, std::nextafter(-3.0, 0.0), 0.1, 5.0};
  const AxisLines lines = AxisLines::explicitLines(given);
  ASSERT_EQ(lines.cells(), 3);
  std::vector<double> filled(4);
  lines.fill(0, filled);
  EXPECT_EQ(filled, given);
  EXPECT_EQ(lines.lower(), -3.0);
  EXPECT_EQ(lines.upper(), 5.0);
}

TEST(AxisLines, FillGivesTheLinesOfAtAndRefusesARangeOutside) {
  const AxisLines lines = AxisLines::graded(6, 1.0, 2.0, 1.7);
  std::vector<double> middle(3);
  lines.fill(2, middle);
  EXPECT_EQ(middle, (std::vector<double>{lines.at(2), lines.at(3), lines.at(4)}));
  std::vector<double> none;
  lines.fill(7, none);
  std::vector<double> tooMany(3, -1.0);
  EXPECT_THROW(lines.fill(5, tooMany), std::out_of_range);
  EXPECT_EQ(tooMany, (std::vector<double>{-1.0, -1.0, -1.0}));
  EXPECT_THROW(lines.fill(-1, middle), std::out_of_range);
  try {
    static_cast<void>(lines.at(7));
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("line 7 is outside 0 .. 6"), std::string::npos)
        << error.what();
  }
  EXPECT_THROW(static_cast<void>(lines.at(-1)), std::out_of_range);
}

struct Refusal {
  const char* name;
  // Deferred, so that the exception is thrown inside the test body and not while the table is
  // being built.
  std::function<AxisLines()> make;
  // Only a part of the error text, searched for anywhere in it.
  const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class AxisLinesRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(AxisLinesRefused, NamesTheValue) {
  try {
    static_cast<void>(GetParam().make());
    // Records a failure without throwing, so it is reached only when the construction was
    // accepted.
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
        << error.what();
  }
}

std::vector<Refusal> refusals() {
  return {
      {"no cells", [] { return AxisLines::uniform(0, 0.0, 1.0); },
       "cells must be at least 1, got 0"},
      {"negative cells", [] { return AxisLines::graded(-4, 0.0, 1.0, 2.0); },
       "cells must be at least 1, got -4"},
      {"lower NaN", [] { return AxisLines::uniform(2, nan, 1.0); },
       "lower must be finite, got nan"},
      {"upper infinite", [] { return AxisLines::graded(2, 0.0, inf, 2.0); },
       "upper must be finite, got inf"},
      {"empty box", [] { return AxisLines::uniform(2, 1.5, 1.5); },
       "upper = 1.5 must be above lower = 1.5"},
      {"reversed box", [] { return AxisLines::graded(2, 1.0, -1.0, 2.0); },
       "upper = -1 must be above lower = 1"},
      {"extent overflows", [] { return AxisLines::uniform(2, -1e308, 1e308); },
       "extent from lower = -1e+308 to upper = 1e+308 overflows a double"},
      {"zero grading", [] { return AxisLines::graded(2, 0.0, 1.0, 0.0); },
       "grading must be finite and above 0, got 0"},
      {"negative grading", [] { return AxisLines::graded(2, 0.0, 1.0, -2.0); },
       "grading must be finite and above 0, got -2"},
      {"NaN grading", [] { return AxisLines::graded(2, 0.0, 1.0, nan); },
       "grading must be finite and above 0, got nan"},
      {"infinite grading", [] { return AxisLines::graded(2, 0.0, 1.0, inf); },
       "grading must be finite and above 0, got inf"},
      {"one explicit line", [] { return AxisLines::explicitLines({1.0}); },
       "at least 2 values (1 cell), got 1"},
      {"explicit NaN",
       [] {
         return AxisLines::explicitLines({0.0, nan, 2.0});
       },
       "line 1 must be finite, got nan"},
      {"explicit infinity",
       [] {
         return AxisLines::explicitLines({0.0, 1.0, inf});
       },
       "line 2 must be finite, got inf"},
      {"explicit repeat",
       [] {
         return AxisLines::explicitLines({0.0, 1.0, 1.0});
       },
       "line 2 = 1 is not above line 1 = 1"},
      {"explicit decrease",
       [] {
         return AxisLines::explicitLines({0.0, 2.0, 1.0});
       },
       "line 2 = 1 is not above line 1 = 2"},
      {"explicit extent overflows",
       [] {
         return AxisLines::explicitLines({-1e308, 0.0, 1e308});
       },
       "overflows a double"},
      {"uniform cells below precision",
       [] { return AxisLines::uniform(8, 1.0, 1.0 + 4 * epsilon); },
       "line 1 = 1 is not above line 0 = 1: 8 cells uniform from 1 to 1.0000000000000009 are "
       "too narrow for double precision"},
      {"uniform cells below precision of huge coordinates",
       [] { return AxisLines::uniform(3'000'000'000, 1e10, 1e10 + 1.0); }, "is not above line"},
      {"graded cells underflow at the narrow start",
       [] { return AxisLines::graded(100, 0.0, 1.0, 1e6); },
       "line 1 = 0 is not above line 0 = 0: 100 cells graded by 1000000 from 0 to 1 are too "
       "narrow"},
      {"graded cells round away at the narrow end",
       [] { return AxisLines::graded(60, 1.0, 2.0, 0.5); }, "line 60 = 2 is not above line 59 = 2"},
      // Longer axes than a pass over the lines would allow: equal lines are found at the end
      // where the doubles are widest apart, however many cells there are.
      {"uniform cells of the largest count",
       [] { return AxisLines::uniform(std::numeric_limits<std::int64_t>::max(), 0.0, 1.0); },
       "line 9223372036854775807 = 1 is not above line 9223372036854775806 = 1: "
       "9223372036854775807 cells uniform from 0 to 1 are too narrow for double precision"},
      {"uniform cells below precision at the top only",
       [] { return AxisLines::uniform(20'000'000'000'000'000, 0.0, 1.0); },
       "line 20000000000000000 = 1 is not above line 19999999999999999 = 1"},
      {"uniform cells half an ulp wide beyond a pass",
       [] { return AxisLines::uniform(std::int64_t{1} << 21, 1.0, 1.0 + 0x1p20 * epsilon); },
       "line 1 = 1 is not above line 0 = 1: 2097152 cells uniform"},
      // Distinct lines, but too many to pass over and too narrow for the closed form: refused,
      // the width and the bound (epsilon and two ulps of an extent of 2^-31) named.
      {"uniform cells one ulp wide beyond a pass",
       [] { return AxisLines::uniform(std::int64_t{1} << 21, 1.0, 1.0 + 0x1p21 * epsilon); },
       "2097152 cells uniform from 1 to 1.0000000004656613 are too narrow for double precision: "
       "cells as narrow as 2.2204460492503131e-16 are refused beyond 1048576 cells unless at "
       "least 2.2204460513182651e-16 wide"},
      {"graded cells below precision beyond a pass",
       [] { return AxisLines::graded(std::int64_t{1} << 40, 0.0, 1.0, 1.0 + 0x1p-30); },
       "cells graded by 1.0000000009313226 from 0 to 1 are too narrow for double precision"},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, AxisLinesRefused, ::testing::ValuesIn(refusals()));

// Lines a few units of the last place apart are all distinct: kept, not refused by a bound.
TEST(AxisLines, KeepsCellsOfOneUnitInTheLastPlace) {
  const AxisLines lines = AxisLines::uniform(4, 1.0, 1.0 + 4 * epsilon);
  for (std::int64_t k = 0; k <= 4; ++k) {
    EXPECT_EQ(lines.at(k), 1.0 + static_cast<double>(k) * epsilon) << "line " << k;
  }
  // Grading 2 over 3 cells gives widths in the ratio 1 : 2 : 4, and the box is 7 epsilon wide, so
  // the lines fall exactly on doubles at 1, 3 and 7 epsilon above 1.
  const AxisLines graded = AxisLines::graded(3, 1.0, 1.0 + 7 * epsilon, 2.0);
  EXPECT_EQ(graded.at(1), 1.0 + epsilon);
  EXPECT_EQ(graded.at(2), 1.0 + 3 * epsilon);
}

// The closed form's threshold, on both sides, for axes too long for a pass over the lines: at
// coordinates in [1, 2) doubles are epsilon apart, and the offsets' error is 2^-52 of an extent
// of about 2^-30, so cells a millionth of an ulp wider than epsilon are kept, epsilon refused.
TEST(AxisLines, DecidesLongAxesAtTheGapBetweenDoubles) {
  constexpr std::int64_t cells = std::int64_t{1} << 22;
  const double wide = epsilon * (1.0 + 0x1p-20);
  const AxisLines kept = AxisLines::uniform(cells, 1.0, 1.0 + static_cast<double>(cells) * wide);
  // Every line of both ends and of the middle is above the one before.
  for (const std::int64_t from : {std::int64_t{1}, cells / 2, cells - 10000}) {
    for (std::int64_t k = from; k < from + 10000; ++k) {
      ASSERT_LT(kept.at(k - 1), kept.at(k)) << "line " << k;
    }
  }
  EXPECT_THROW(static_cast<void>(AxisLines::uniform(cells, 1.0, 1.0 + 0x1p22 * epsilon)),
               std::invalid_argument);
  // At the top end of [0, 1] the gap is 2^-52 and so is the offsets' error: cells are kept
  // from three of them on, a millionth either side.
  constexpr std::int64_t threeGaps = (std::int64_t{1} << 52) / 3;
  const AxisLines unit = AxisLines::uniform(threeGaps - (threeGaps >> 20), 0.0, 1.0);
  for (std::int64_t k = unit.cells() - 10000; k <= unit.cells(); ++k) {
    ASSERT_LT(unit.at(k - 1), unit.at(k)) << "line " << k;
  }
  EXPECT_THROW(static_cast<void>(AxisLines::uniform(threeGaps + (threeGaps >> 20), 0.0, 1.0)),
               std::invalid_argument);
}

}  // namespace
}  // namespace rectmesh::test
