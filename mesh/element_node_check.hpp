#pragma once

#include <cstdint>
#include <string>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// True when each of an element's node numbers is in 1 .. nodeCount and none appears twice: what
/// every element of a mesh of nodeCount nodes must hold before its nodes can be looked up.
[[nodiscard]] constexpr bool elementNodesFit(const NodeArray& corners,
                                             std::int32_t nodeCount) noexcept {
  // One unsigned comparison a node: 0 and negative numbers wrap round to above any count.
  const auto count = static_cast<std::uint32_t>(nodeCount);
  const auto inside = [count](NodeNumber node) {
    return static_cast<std::uint32_t>(node) - 1U < count;
  };
  return inside(corners[0]) && inside(corners[1]) && inside(corners[2]) && inside(corners[3]) &&
         corners[0] != corners[1] && corners[0] != corners[2] && corners[0] != corners[3] &&
         corners[1] != corners[2] && corners[1] != corners[3] && corners[2] != corners[3];
}

/// What elementNodesFit finds wrong with corners, the first corner first: "corner 1: node 0 is
/// outside 1 .. 9" or "corners 0 and 3: node 5 appears twice in the element"; empty when nothing
/// is.
[[nodiscard]] std::string elementNodesFault(const NodeArray& corners, std::int32_t nodeCount);

}  // namespace rectmesh
