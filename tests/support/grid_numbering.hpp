#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::test {

/// The node numbers that rule gives each element of a rows × columns grid, in element index order.
std::vector<NodeArray> numberGrid(const Numerator& rule, std::int32_t rows, std::int32_t columns);

/// Checks, for any numbering rule, that elementNodes numbers a rows × columns grid of elements
/// (laid out row by row, rows growing upwards) soundly:
/// - every element lists its own cell's corners counter-clockwise from the lower left,
/// - a grid point has the same number in every element that has it as a corner,
/// - the numbers are 1 .. (rows + 1)(columns + 1), each at exactly one grid point,
/// and so an interior node lies in four elements, a boundary node in two, a corner node in one.
/// A refusal names the first of these that fails, where it fails.
/// On success pointNumbers (when given) holds each grid point's number, x fastest.
::testing::AssertionResult isSoundGridNumbering(const std::vector<NodeArray>& elementNodes,
                                                std::int32_t rows, std::int32_t columns,
                                                std::vector<NodeNumber>* pointNumbers = nullptr);

}  // namespace rectmesh::test
