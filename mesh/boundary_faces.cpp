/*
 * Finds, for each edge of the four sides, the element that has it as a face and which of its faces
 * it is. The edges are first turned into keys that ignore direction and are sorted, then one pass
 * over the elements looks up the faces whose two nodes both lie on the boundary. Each key
 * remembers its side and position, so a match is written straight to the slot of its edge. A last
 * pass refuses edges that no element claimed.
 */
#include <rectmesh/mesh/boundary_sets.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

namespace rectmesh {

namespace {

// A boundary edge by its two nodes, smaller first, and where its face goes.
struct EdgeKey {
  NodeNumber low = 0;
  NodeNumber high = 0;
  std::size_t side = 0;
  std::size_t position = 0;
};

// Leaves side and position out, so an edge listed more than once forms one run of equal keys and
// each of its slots is filled.
bool before(const EdgeKey& a, const EdgeKey& b) noexcept {
  return std::tie(a.low, a.high) < std::tie(b.low, b.high);
}

std::string describe(Side side, const Edge& edge) {
  return "boundaryFaces: edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
         " of side " + std::string(sideName(side));
}

}  // namespace

BoundaryFaces boundaryFaces(ConnectivityView mesh, const BoundarySets& boundary) {
  BoundaryFaces faces;
  std::vector<EdgeKey> keys;
  const auto nodes = static_cast<std::size_t>(mesh.nodeCount());
  // Most elements have no corner on the boundary; a mark per node keeps the edge search for the
  // few that have two.
  std::vector<bool> onBoundary(nodes + 1, false);
  for (const Side side : sidesOf(2)) {
    const auto s = static_cast<std::size_t>(side);
    const std::vector<Edge>& edges = boundary[side].edges;
    // Element numbers start at 1, so element 0 marks a slot as not yet matched.
    faces.sides.at(s).assign(edges.size(), BoundaryFace{});
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const Edge& edge = edges[k];
      for (const NodeNumber node : {edge.first, edge.second}) {
        if (node < 1 || static_cast<std::size_t>(node) > nodes) {
          throw std::invalid_argument(describe(side, edge) + ": node " + std::to_string(node) +
                                      " is outside 1 .. " + std::to_string(nodes));
        }
        onBoundary[static_cast<std::size_t>(node)] = true;
      }
      keys.push_back({std::min(edge.first, edge.second), std::max(edge.first, edge.second), s, k});
    }
  }
  // The binary search below needs the keys sorted by this same comparison.
  std::sort(keys.begin(), keys.end(), before);

  const std::int32_t elements = mesh.elementCount();
  for (std::int32_t index = 0; index < elements; ++index) {
    const NodeArray corners = mesh.nodes(index);
    for (std::size_t face = 0; face < NodesPerElement; ++face) {
      const NodeNumber a = corners.at(face);
      const NodeNumber b = corners.at((face + 1) % NodesPerElement);
      // The range tests come first because the marks are indexed unchecked. An inner edge can
      // still pass, such as 2-6 in a single row of 3 elements numbered by rows, but it then finds
      // no key.
      if (a < 1 || b < 1 || static_cast<std::size_t>(a) > nodes ||
          static_cast<std::size_t>(b) > nodes || !onBoundary[static_cast<std::size_t>(a)] ||
          !onBoundary[static_cast<std::size_t>(b)]) {
        continue;
      }
      const EdgeKey key{std::min(a, b), std::max(a, b)};
      // Element 5 with corners 6, 7, 11, 10 has face 2 from 11 to 10; its key 10-11 equals that of
      // the top edge 11-10.
      const auto [first, last] = std::equal_range(keys.begin(), keys.end(), key, before);
      for (auto match = first; match != last; ++match) {
        BoundaryFace& found = faces.sides.at(match->side).at(match->position);
        const auto side = static_cast<Side>(match->side);
        // A slot already filled means a second face has the same two nodes.
        if (found.element != 0) {
          throw std::invalid_argument(describe(side, boundary[side].edges[match->position]) +
                                      " is a face of elements " + std::to_string(found.element) +
                                      " and " + std::to_string(index + 1) +
                                      ", so it is not on the boundary");
        }
        found = {index + 1, static_cast<std::uint8_t>(face)};
      }
    }
  }
  for (const Side side : sidesOf(2)) {
    const std::vector<BoundaryFace>& found = faces[side];
    for (std::size_t k = 0; k < found.size(); ++k) {
      if (found[k].element == 0) {
        throw std::invalid_argument(describe(side, boundary[side].edges[k]) +
                                    " is a face of no element");
      }
    }
  }
  return faces;
}

}  // namespace rectmesh
