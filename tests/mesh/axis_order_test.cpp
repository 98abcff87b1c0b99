/*
 * Checks that the orders of three axes convert to and from their names, and that the order chosen
 * for given cell counts has the smallest node bandwidth. Small boxes are settled by brute force:
 * each order is numbered and measured, and the winner is compared with the library's choice and
 * with the bandwidth the library's own box reports. Counts too large to enumerate are checked
 * against fixed answers. An order's name lists its axes from fastest to slowest.
 */
#include <rectmesh/mesh/axis_order.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <rectmesh/mesh/structured_mesh.hpp>

#include "box_brute_force.hpp"

namespace rectmesh::test {
namespace {

TEST(AxisOrder, SpellsEachPermutationOnceAndIsFoundByName) {
  std::set<std::string> names;
  for (const AxisOrder order : axisOrdersOf(3)) {
    const std::string name(axisOrderName(order));
    std::string letters = name;
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(letters, "xyz") << name;
    // The set drops duplicates, so its size equals the number of orders only if no two share a
    // name.
    names.insert(name);
    EXPECT_EQ(axisOrderFromName(name, 3), order) << name;
    const std::array<std::size_t, 3> axes = axisOrderAxes<3>(order);
    for (std::size_t place = 0; place < axes.size(); ++place) {
      // The letter's distance from 'x' is the axis index: "zxy" must give axes 2, 0, 1.
      EXPECT_EQ(axes.at(place), static_cast<std::size_t>(name.at(place) - 'x')) << name;
    }
  }
  EXPECT_EQ(names.size(), axisOrdersOf(3).size());
  EXPECT_EQ(axisOrderName(axisOrdersOf(3)[0]), "xyz");
  // Lookup is exact: an empty name, another case, a wrong length or a repeated letter gives no
  // order.
  for (const char* other : {"", "XYZ", "xy", "xyzz", "xxy", "rows"}) {
    EXPECT_FALSE(axisOrderFromName(other, 3).has_value()) << other;
  }
}

// Against the bandwidth of every order, each from the enumerated connectivity; a tie takes the
// first of axisOrdersOf(3).
TEST(AxisOrder, NarrowestHasTheSmallestBruteForceBandwidth) {
  const std::array<std::array<std::int64_t, 3>, 14> table{{{1, 1, 1},
                                                           {2, 3, 4},
                                                           {4, 3, 2},
                                                           {3, 4, 2},
                                                           {2, 4, 3},
                                                           {3, 2, 4},
                                                           {4, 2, 3},
                                                           {2, 2, 5},
                                                           {5, 2, 2},
                                                           {2, 5, 2},
                                                           {3, 1, 3},
                                                           {1, 6, 6},
                                                           {3, 3, 3},
                                                           {1, 2, 1}}};
  for (const auto& [layers, rows, columns] : table) {
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    AxisOrder expected = AxisOrder::Xyz;
    for (const AxisOrder order : axisOrdersOf(3)) {
      const std::int64_t bandwidth = BruteForceBox(layers, rows, columns, order).bandwidth();
      // Strictly smaller, so a later order that only equals the minimum does not replace the
      // earlier one: for 3 x 3 x 3 all orders tie and "xyz" stays.
      if (bandwidth < smallest) {
        smallest = bandwidth;
        expected = order;
      }
    }
    // Counts go in as x, y, z, the reverse of the table: layers 2, rows 3, columns 4 become {4, 3,
    // 2}.
    const AxisOrder narrowest = narrowestAxisOrder<3>({columns, rows, layers});
    EXPECT_EQ(axisOrderName(narrowest), axisOrderName(expected))
        << layers << " x " << rows << " x " << columns;
    const StructuredBox box(narrowest, AxisLines::uniform(columns, 0.0, 1.0),
                            AxisLines::uniform(rows, 0.0, 1.0),
                            AxisLines::uniform(layers, 0.0, 1.0));
    EXPECT_EQ(box.bandwidth(), smallest) << layers << " x " << rows << " x " << columns;
  }
}

// Beyond what can be enumerated: the longest axis slowest, the shortest fastest.
TEST(AxisOrder, NarrowestPutsTheLongestAxisSlowestAtAnySize) {
  // Above 2147483647, so a count narrowed to 32 bits would not survive.
  constexpr std::int64_t big = 3'000'000'000;
  EXPECT_EQ(narrowestAxisOrder<3>({1, 2, big}), AxisOrder::Xyz);
  EXPECT_EQ(narrowestAxisOrder<3>({2, big, 1}), AxisOrder::Zxy);
  EXPECT_EQ(narrowestAxisOrder<3>({big, 1, 2}), AxisOrder::Yzx);
  // Equal counts keep x before y before z: with z alone shorter, z comes first and the tied x and
  // y follow in that order.
  EXPECT_EQ(narrowestAxisOrder<3>({512, 512, 512}), AxisOrder::Xyz);
  EXPECT_EQ(narrowestAxisOrder<3>({511, 512, 512}), AxisOrder::Xyz);
  EXPECT_EQ(narrowestAxisOrder<3>({512, 512, 511}), AxisOrder::Zxy);
}

}  // namespace
}  // namespace rectmesh::test
