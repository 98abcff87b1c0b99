#pragma once

// Internal to the library (not installed): the one formula of graded node lines.

#include <cmath>

namespace rectmesh::detail {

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
