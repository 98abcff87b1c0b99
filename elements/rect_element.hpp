#pragma once

#include <vector>

#include <rectmesh/elements/element.hpp>
#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>

namespace rectmesh {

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
