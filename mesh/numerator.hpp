#pragma once

#include <cstdint>
#include <span>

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

  /// Writes the node numbers of elements firstElement, firstElement + 1, ... into out, one entry
  /// per element, exactly as numberNodes would one by one, and throws as it would at the first
  /// element it refuses (the entries before it are written). Throws std::overflow_error, writing
  /// nothing, when the last element number would not fit 32 bits.
  ///
  /// Rules override it to check a whole range once instead of every element.
  virtual void numberElements(std::int32_t firstElement, std::span<NodeArray> out) const;

 protected:
  // Rules are owned through pointers to this interface; copying one through it would slice.
  Numerator() = default;
  Numerator(const Numerator&) = default;
  Numerator(Numerator&&) = default;
  Numerator& operator=(const Numerator&) = default;
  Numerator& operator=(Numerator&&) = default;
};

}  // namespace rectmesh
