/*
 * Builds a fixed set of three-dimensional boxes that tests pick by name. The factory compares the
 * name with one literal after another, then either passes an axis order and three counts to a
 * helper, which makes the lines of each axis, or spells the lines out itself. The list of names
 * and the chain of comparisons are kept apart, so a new box needs an entry in both. Nothing is
 * cached: each call builds its box anew.
 */
#include "sample_boxes.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>

namespace rectmesh::testing {

namespace {

constexpr std::array<std::string_view, 9> names{"1x1x1",        "2x2x3",      "graded-zyx",
                                                "explicit-yzx", "strip-xzy",  "tower-zxy",
                                                "slab-yxz",     "blocks-xyz", "blocks-zyx"};

// Unit cells from 0: layers × rows × columns whole numbers.
StructuredBox unitCells(AxisOrder order, std::int64_t layers, std::int64_t rows,
                        std::int64_t columns) {
  // Counts arrive as layers, rows, columns, but the lines go in the other way round, columns
  // first. For 2x2x3 that is 0 to 3, then 0 to 2 twice.
  return {order, AxisLines::uniform(columns, 0, static_cast<double>(columns)),
          AxisLines::uniform(rows, 0, static_cast<double>(rows)),
          AxisLines::uniform(layers, 0, static_cast<double>(layers))};
}

// Gradings whose positions have no short decimal form, so that every digit must survive.
StructuredBox graded(AxisOrder order, std::int64_t layers, std::int64_t rows,
                     std::int64_t columns) {
  // Range and last argument differ on every axis, so lines given to the wrong axis would change
  // the positions.
  return {order, AxisLines::graded(columns, -1.0, 2.0, 1.3), AxisLines::graded(rows, 0.1, 1.7, 0.7),
          AxisLines::graded(layers, -0.5, 0.25, 1.1)};
}

}  // namespace

std::span<const std::string_view> sampleBoxNames() noexcept { return names; }

StructuredBox makeSampleBox(std::string_view name) {
  if (name == "1x1x1") {
    return unitCells(AxisOrder::Xyz, 1, 1, 1);
  }
  if (name == "2x2x3") {
    return unitCells(AxisOrder::Xyz, 2, 2, 3);
  }
  if (name == "graded-zyx") {
    return graded(AxisOrder::Zyx, 3, 2, 5);
  }
  if (name == "explicit-yzx") {
    // Three lines bound two cells on each axis, with unequal gaps: 1.5 and 1.25 on the first, 3
    // and 0.001 on the last.
    return {AxisOrder::Yzx, AxisLines::explicitLines({-2.0, -0.5, 0.75}),
            AxisLines::explicitLines({1.0, 1.125, 4.0}),
            AxisLines::explicitLines({-3.0, 0.0, 1e-3})};
  }
  if (name == "strip-xzy") {
    return unitCells(AxisOrder::Xzy, 1, 1, 7);
  }
  if (name == "tower-zxy") {
    return unitCells(AxisOrder::Zxy, 6, 1, 1);
  }
  if (name == "slab-yxz") {
    return unitCells(AxisOrder::Yxz, 1, 4, 3);
  }
  // 4896 elements and 5814 nodes: more than a text block's 4096.
  if (name == "blocks-xyz") {
    return graded(AxisOrder::Xyz, 16, 17, 18);
  }
  // The same counts and lines as the box above, so the two differ in axis order alone.
  if (name == "blocks-zyx") {
    return graded(AxisOrder::Zyx, 16, 17, 18);
  }
  throw std::invalid_argument("no sample box named " + std::string(name));
}

}  // namespace rectmesh::testing
