#include <rectmesh/elements/rect_element.hpp>

#include <algorithm>
#include <iostream>

namespace rectmesh {

RectElement::RectElement() : nodes(NodesPerElement, 0) {}

RectElement::~RectElement() {
  // The lists are emptied first, so the report shows what the element leaves behind.
  nodes.clear();
  points.clear();
  // A caller may have turned on exceptions for std::cout; a failed report must not end the
  // program from a destructor. The report is lost and the stream stays failed, as for any
  // failed write.
  try {
    std::cout << "Nodes size" << nodes.size() << std::endl;
    std::cout << "Points size" << points.size() << std::endl;
  } catch (...) {  // NOLINT(bugprone-empty-catch): losing the report is the intended outcome
  }
}

void RectElement::getNodes(NodesOut out) const {
  std::copy_n(nodes.begin(), NodesPerElement, out.begin());
}

void RectElement::setNodes(NodesIn in) { std::copy(in.begin(), in.end(), nodes.begin()); }

void RectElement::print() const {
  NodeArray scratch{};
  // Dispatched, so an element type that overrides getNodes prints what it hands out.
  getNodes(scratch);
  for (const NodeNumber node : scratch) {
    std::cout << node << ' ';
  }
}

}  // namespace rectmesh
