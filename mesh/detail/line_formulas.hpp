#pragma once

// Internal to the library (not installed): the one formula of each kind of node lines, used by
// every class that works lines out, so that a grid described and a grid stored hold the same
// doubles.
//
// Line k of n (0 < k < n) is the double nearest the exact value, lower, upper and the grading
// taken as the exact rationals they are:
//   uniform  lower + (upper - lower) k / n,
//   graded   lower + (upper - lower) (g^k - 1) / (g^n - 1)   (each cell g times the one before),
// ties to even. Each line is first worked out in double-double arithmetic with a bound of its
// error carried along; when every value within the bound rounds to the same double, that double
// is the nearest one. Otherwise (a value within about 2^-100 of its own size of a point halfway
// between two doubles, or on one) the tie is decided in exact integer arithmetic: always for
// uniform lines, and for graded lines whenever g^n - 1 written as a fraction in lowest terms has
// a numerator of at most exactGradedBits bits (up to 77 cells for any grading from 0.5 to 2; more
// for short gradings such as 1.5 or 2). Only a graded line of a longer axis that the bound leaves
// undecided is the nearest double of the double-double value: within the bound (about
// n × 2^-100 of the extent, plus 2^-100 of the coordinates) of the exact line, so one of the two
// doubles around it.

#include <cstdint>
#include <vector>

namespace rectmesh::detail {

/// The numerator bits of g^n - 1 up to which an undecided graded line is settled exactly.
inline constexpr std::int64_t exactGradedBits = 4096;

/// lower + (upper - lower) × k / n, the double nearest it (0 < k < n, lower < upper finite).
[[nodiscard]] double uniformLine(double lower, double upper, std::int64_t k,
                                 std::int64_t n) noexcept;

/// A double-double value, high + low, and a bound of its relative error.
struct PlainValue {
  double high = 0.0;
  double low = 0.0;
  double error = 0.0;
};

/// A double-double value with an exponent of its own, (high + low) × 2^exponent with high in
/// [0.5, 1) or 0, and a bound of its relative error: powers of a grading stay in range for any
/// number of cells.
struct WideValue {
  double high = 0.0;
  double low = 0.0;
  std::int64_t exponent = 0;
  double error = 0.0;
};

/// The node lines of one graded axis: g^(d 256^j) and g^(d 256^j) - 1 for each digit d of base
/// 256 worked out once, so that a line costs a product per nonzero digit of its number (one for
/// up to 255 cells). Plain double-doubles where every power stays well inside double's range,
/// with exponents of their own otherwise.
class GradedLineFormula {
 public:
  /// cells cells from lower to upper (lower < upper finite, their distance finite), each
  /// grading times the one before (grading finite, above 0, not 1).
  GradedLineFormula(double lower, double upper, std::int64_t cells, double grading);

  /// Line k, the double nearest it (0 < k < cells).
  [[nodiscard]] double operator()(std::int64_t k) const noexcept;

  template <typename Value>
  struct Power {
    Value power;   // g^m
    Value excess;  // g^m - 1
  };

 private:
  [[nodiscard]] double exactLine(std::int64_t k, double candidate) const noexcept;

  double lowerEnd;
  double upperEnd;
  std::int64_t cellCount;
  double ratio;
  bool exactFallback;
  // Entry 256 j + d - 1 holds g^(d 256^j), for digits d of 1 .. 255 that some line needs.
  std::vector<Power<PlainValue>> plainPowers;
  std::vector<Power<WideValue>> widePowers;
  PlainValue plainLast;  // g^n - 1, when plainPowers holds the table
  WideValue wideLast;    // g^n - 1, when widePowers does
};

}  // namespace rectmesh::detail
