#pragma once

// Compares two texts whole, and says where they first differ: what the tests of large outputs
// report instead of printing megabytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace rectmesh::testing {

/// Where a and b first differ; the shorter one's length when one is the start of the other.
inline std::size_t firstDifference(const std::string& a, const std::string& b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) {
    ++k;
  }
  return k;
}

/// The whole of two texts alike, or where they first differ.
inline ::testing::AssertionResult sameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "first difference at byte " << firstDifference(actual, expected) << " of "
         << actual.size() << " written, " << expected.size() << " expected";
}

}  // namespace rectmesh::testing
