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
#include <vector>

namespace rectmesh::test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> asVector(std::span<const double> lines) { return {lines.begin(), lines.end()}; }

TEST(GridGeometry, UniformSpacesLinesEvenlyOverTheBox) {
  const GridGeometry geometry = GridGeometry::uniform(2, 4, Box{-1.0, 10.0, 1.0, 11.0});
  EXPECT_EQ(geometry.rows(), 2);
  EXPECT_EQ(geometry.columns(), 4);
  EXPECT_EQ(asVector(geometry.xs()), (std::vector<double>{-1.0, -0.5, 0.0, 0.5, 1.0}));
  EXPECT_EQ(asVector(geometry.ys()), (std::vector<double>{10.0, 10.5, 11.0}));
}

TEST(GridGeometry, ExplicitLinesAreKeptAsGiven) {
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

void PrintTo(const Grading& grading, std::ostream* out) {
  *out << grading.cells << " cells graded " << grading.grade << " over [" << grading.lower << ", "
       << grading.upper << "]";
}

class GradedLines : public ::testing::TestWithParam<Grading> {};

// Each cell is grade times the one before, the ends lie exactly on the box, and the lines are
// those of x_k = x0 + L (g^k - 1) / (g^n - 1).
TEST_P(GradedLines, GrowGeometricallyBetweenExactEnds) {
  const Grading& grading = GetParam();
  const GridGeometry geometry = GridGeometry::graded(
      grading.cells, 1, Box{0.0, grading.lower, 1.0, grading.upper}, 1.0, grading.grade);
  const std::vector<double> ys = asVector(geometry.ys());
  ASSERT_EQ(ys.size(), static_cast<std::size_t>(grading.cells) + 1);
  EXPECT_EQ(ys.front(), grading.lower);
  EXPECT_EQ(ys.back(), grading.upper);
  const double length = grading.upper - grading.lower;
  // g^k - 1 in extended precision, accurate for gradings near 1 too.
  const auto grown = [&](std::size_t k) {
    return std::expm1(static_cast<long double>(k) *
                      std::log1p(static_cast<long double>(grading.grade) - 1));
  };
  for (std::size_t k = 1; k < ys.size(); ++k) {
    const double cell = ys[k] - ys[k - 1];
    EXPECT_GT(cell, 0.0) << k;
    if (k > 1) {
      EXPECT_NEAR(cell / (ys[k - 1] - ys[k - 2]), grading.grade, 1e-9 * grading.grade) << k;
    }
    const long double progression = grading.grade == 1.0
                                        ? static_cast<long double>(k) / grading.cells
                                        : grown(k) / grown(static_cast<std::size_t>(grading.cells));
    EXPECT_NEAR(ys[k], grading.lower + length * static_cast<double>(progression), 1e-12 * length)
        << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GradedLines,
                         ::testing::Values(Grading{5, 1.5, 0.0, 2.0}, Grading{10, 0.8, -1.0, 3.0},
                                           Grading{1, 3.0, 2.0, 7.0}, Grading{200, 1.05, 0.0, 1.0},
                                           Grading{50, 1.0 + 1e-9, 0.0, 1.0},
                                           Grading{8, 1.0, 1.0, 9.0}));

TEST(GridGeometry, AGradingOfOneIsUniformAndGradingsActPerAxis) {
  const Box box{0.0, 0.0, 3.0, 2.0};
  const GridGeometry graded = GridGeometry::graded(4, 3, box, 1.0, 2.0);
  const GridGeometry uniform = GridGeometry::uniform(4, 3, box);
  EXPECT_EQ(asVector(graded.xs()), asVector(uniform.xs()));
  const std::vector<double> expected{0.0, 2.0 / 15, 6.0 / 15, 14.0 / 15, 2.0};
  ASSERT_EQ(graded.ys().size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_DOUBLE_EQ(graded.ys()[k], expected[k]) << k;
  }
}

struct Refusal {
  const char* name;
  std::function<void()> build;
  const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class GeometryRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(GeometryRefusal, NamesWhatIsWrong) {
  try {
    GetParam().build();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
        << error.what();
  }
}

const Box unit{};

INSTANTIATE_TEST_SUITE_P(
    Table, GeometryRefusal,
    ::testing::Values(
        Refusal{"NoRows", [] { (void)GridGeometry::uniform(0, 2, unit); },
                "rows must be at least 1, got 0"},
        Refusal{"NegativeColumns", [] { (void)GridGeometry::graded(2, -1, unit, 1.0, 1.0); },
                "columns must be at least 1, got -1"},
        Refusal{"ExplicitWithoutColumns",
                [] {
                  (void)GridGeometry::explicitLines(1, 0, {0.0}, {0.0, 1.0});
                },
                "columns must be at least 1, got 0"},
        Refusal{"FlatBoxX",
                [] {
                  (void)GridGeometry::uniform(1, 1, Box{1.0, 0.0, 1.0, 1.0});
                },
                "box x1 = 1 must be above x0 = 1"},
        Refusal{"InvertedBoxY",
                [] {
                  (void)GridGeometry::uniform(1, 1, Box{0.0, 2.0, 1.0, 1.0});
                },
                "box y1 = 1 must be above y0 = 2"},
        Refusal{"InfiniteBox",
                [] {
                  (void)GridGeometry::uniform(1, 1, Box{0.0, 0.0, inf, 1.0});
                },
                "box x1 must be finite, got inf"},
        Refusal{"NanBox",
                [] {
                  (void)GridGeometry::uniform(1, 1, Box{0.0, nan, 1.0, 1.0});
                },
                "box y0 must be finite, got nan"},
        Refusal{"ZeroGrading", [] { (void)GridGeometry::graded(2, 2, unit, 0.0, 1.0); },
                "gradeX must be finite and above 0, got 0"},
        Refusal{"NegativeGrading", [] { (void)GridGeometry::graded(2, 2, unit, 1.0, -1.5); },
                "gradeY must be finite and above 0, got -1.5"},
        Refusal{"InfiniteGrading", [] { (void)GridGeometry::graded(2, 2, unit, inf, 1.0); },
                "gradeX must be finite and above 0, got inf"},
        Refusal{"NanGrading", [] { (void)GridGeometry::graded(2, 2, unit, 1.0, nan); },
                "gradeY must be finite and above 0, got nan"},
        Refusal{"GradingTooSteepForDoubles",
                [] { (void)GridGeometry::graded(1, 200, unit, 0.01, 1.0); },
                "node lines must be strictly increasing"},
        Refusal{"BoxTooNarrowForItsCells",
                [] {
                  (void)GridGeometry::uniform(1, 8, Box{1e16, 0.0, 1e16 + 4.0, 1.0});
                },
                "node lines must be strictly increasing"},
        Refusal{"TooFewXs",
                [] {
                  (void)GridGeometry::explicitLines(1, 2, {0.0, 1.0}, {0.0, 1.0});
                },
                "xs has 2 values; 2 columns need 3"},
        Refusal{"TooManyYs",
                [] {
                  (void)GridGeometry::explicitLines(1, 1, {0.0, 1.0}, {0.0, 1.0, 2.0});
                },
                "ys has 3 values; 1 rows need 2"},
        Refusal{"RepeatedX",
                [] {
                  (void)GridGeometry::explicitLines(1, 2, {0.0, 0.5, 0.5}, {0.0, 1.0});
                },
                "xs[2] = 0.5 is not above xs[1] = 0.5"},
        Refusal{"DecreasingY",
                [] {
                  (void)GridGeometry::explicitLines(2, 1, {0.0, 1.0}, {0.0, 2.0, 1.0});
                },
                "ys[2] = 1 is not above ys[1] = 2"},
        Refusal{"NanX",
                [] {
                  (void)GridGeometry::explicitLines(1, 1, {nan, 1.0}, {0.0, 1.0});
                },
                "xs[0] must be finite, got nan"},
        Refusal{"InfiniteY",
                [] {
                  (void)GridGeometry::explicitLines(1, 1, {0.0, 1.0}, {0.0, inf});
                },
                "ys[1] must be finite, got inf"}),
    [](const ::testing::TestParamInfo<Refusal>& refusal) {
      return std::string(refusal.param.name);
    });

}  // namespace
}  // namespace rectmesh::test
