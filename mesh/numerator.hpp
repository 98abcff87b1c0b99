#pragma once

#include <cstdint>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// An exchangeable rule that gives each element of a structured mesh its global node numbers.
///
/// Elements are numbered from 1 along a row first. A rule keeps no state between calls.
class Numerator {
 public:
  virtual ~Numerator() = default;

  /// Writes the four node numbers of element elementNumber (1-based) into out, once around the
  /// element: lower left, lower right, upper right, upper left.
  virtual void numberNodes(std::int32_t elementNumber, NodesOut out) const = 0;

 protected:
  // Rules are owned through pointers to this interface; copying one through it would slice.
  Numerator() = default;
  Numerator(const Numerator&) = default;
  Numerator(Numerator&&) = default;
  Numerator& operator=(const Numerator&) = default;
  Numerator& operator=(Numerator&&) = default;
};

}  // namespace rectmesh
