#pragma once

#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>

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

/// A four-node rectangular element.
///
/// Node order goes once around the element: lower left, lower right, upper right, upper left.
/// Copies own independent lists. Every destruction empties both lists and then reports their
/// sizes on standard output ("Nodes size0", "Points size0"): the one trace of element lifetimes.
class RectElement : public Element {
 public:
  /// Four node numbers of 0 and no points.
  RectElement();
  RectElement(const RectElement& other) = default;
  RectElement& operator=(const RectElement& other) = default;
  // Not virtual: elements are destroyed as their own type (see Element).
  ~RectElement();

  void getNodes(NodesOut out) const override;
  void setNodes(NodesIn in) override;
  void print() const override;

 private:
  std::vector<NodeNumber> nodes;  ///< always NodesPerElement entries while the element lives
  std::vector<Point> points;
};

}  // namespace rectmesh
