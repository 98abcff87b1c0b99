#pragma once

// Internal to the library (not installed): the one formula of each kind of node lines, used by
// every class that works lines out, so that a grid described and a grid stored hold the same
// doubles.

#include <cmath>

namespace rectmesh::detail {

/// extent × k / n for 0 < k < n, to the last bit or so: the product's and the quotient's rounding
/// errors, which fma gives exactly, are carried into a correction, so that an offset the
/// arithmetic puts on a double lies exactly on it (k itself over n unit cells, however large n
/// is). The extent's mantissa stands in for it, so that no product overflows and no rounding
/// error underflows however long or short the extent is.
[[nodiscard]] inline double uniformOffset(double extent, double n, double k) noexcept {
  int exponent = 0;
  const double mantissa = std::frexp(extent, &exponent);
  const double product = mantissa * k;
  const double productError = std::fma(mantissa, k, -product);
  const double quotient = product / n;
  const double quotientError = std::fma(-quotient, n, product);
  return std::ldexp(quotient + (quotientError + productError) / n, exponent);
}

/// The fraction of the way from the first node line to the last at line k of n, for cells each
/// grading times the one before (grading > 0, not 1; logGrading = std::log(grading); 0 < k < n):
/// (g^k - 1) / (g^n - 1). Written with expm1 so that gradings near 1 keep their precision, and
/// with negative exponents only, so that no power overflows however many cells there are.
[[nodiscard]] inline double gradedFraction(double k, double n, double grading,
                                           double logGrading) noexcept {
  if (grading < 1.0) {
    return std::expm1(k * logGrading) / std::expm1(n * logGrading);
  }
  // (g^k - 1) / (g^n - 1) = g^(k - n) (1 - g^-k) / (1 - g^-n)
  return std::exp((k - n) * logGrading) * std::expm1(-k * logGrading) / std::expm1(-n * logGrading);
}

}  // namespace rectmesh::detail
