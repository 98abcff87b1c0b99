#pragma once

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// A finite element seen through its node numbers.
///
/// Elements live by value (in a mesh's list, or as locals) and are always destroyed as their own
/// type, so this interface declares no destructor: never delete an element through `Element*`.
class Element {
 public:
  /// Copies the element's node numbers into out, in the element's order.
  virtual void getNodes(NodesOut out) const = 0;

  /// Replaces the element's node numbers with those of in, in the element's order.
  virtual void setNodes(NodesIn in) = 0;

  /// Writes each node number followed by a space to standard output; the caller ends the line.
  virtual void print() const = 0;
};

}  // namespace rectmesh
