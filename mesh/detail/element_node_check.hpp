#pragma once

#include <cstdint>
#include <string>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// 0 when each of an element's node numbers is in 1 .. nodeCount and none appears twice (what
/// every element of a mesh of nodeCount nodes must hold before its nodes can be looked up), and
/// not 0 otherwise. Without a branch, so that a loop over many elements can OR the results.
[[nodiscard]] constexpr unsigned elementNodesMisfit(const NodeArray& corners,
                                                    std::int32_t nodeCount) noexcept {
  // One unsigned comparison a node: 0 and negative numbers wrap round to above any count.
  const auto count = static_cast<std::uint32_t>(nodeCount);
  const auto outside = [count](NodeNumber node) {
    return static_cast<std::uint32_t>(node) - 1U >= count ? 1U : 0U;
  };
  const auto same = [](NodeNumber a, NodeNumber b) { return a == b ? 1U : 0U; };
  return outside(corners[0]) | outside(corners[1]) | outside(corners[2]) | outside(corners[3]) |
         same(corners[0], corners[1]) | same(corners[0], corners[2]) |
         same(corners[0], corners[3]) | same(corners[1], corners[2]) |
         same(corners[1], corners[3]) | same(corners[2], corners[3]);
}

/// True when elementNodesMisfit finds nothing wrong.
[[nodiscard]] constexpr bool elementNodesFit(const NodeArray& corners,
                                             std::int32_t nodeCount) noexcept {
  return elementNodesMisfit(corners, nodeCount) == 0;
}

/// What elementNodesFit finds wrong with corners, the first corner first: "corner 1: node 0 is
/// outside 1 .. 9" or "corners 0 and 3: node 5 appears twice in the element"; empty when nothing
/// is.
[[nodiscard]] std::string elementNodesFault(const NodeArray& corners, std::int32_t nodeCount);

}  // namespace rectmesh
