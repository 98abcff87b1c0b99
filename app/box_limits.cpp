#include "box_limits.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>

namespace rectmesh::grid {

namespace {

// io::formatLimits is a rectangle's: legacy VTK's CELLS, whose size is a 32-bit number too,
// holds nine numbers a hexahedron where it holds five a quadrilateral.
io::FormatLimits boxLimits(io::Format format) {
  io::FormatLimits limits = io::formatLimits(format);
  if (format == io::Format::Vtk) {
    limits.elements = std::numeric_limits<std::int32_t>::max() / 9;
  }
  return limits;
}

}  // namespace

void requireBoxWithinLimits(io::Format format, std::int64_t rows, std::int64_t columns,
                            std::int64_t layers) {
  const io::FormatLimits limits = boxLimits(format);
  const std::string size =
      std::to_string(rows) + " x " + std::to_string(columns) + " x " + std::to_string(layers);
  const auto refuse = [&](const std::string& what, std::int64_t largest) {
    throw std::length_error(std::string(io::formatName(format)) + ": a " + size + " mesh has " +
                            what + ", more than " + std::to_string(largest) + ": " +
                            std::string(limits.why));
  };
  const std::int64_t longest = std::max({rows, columns, layers});
  if (longest > limits.cellsAlongAxis) {
    const char* const name = longest == rows      ? " rows"
                             : longest == columns ? " columns"
                                                  : " layers";
    refuse(std::to_string(longest) + name, limits.cellsAlongAxis);
  }
  // A count that does not even fit 64 bits is beyond every limit.
  std::int64_t nodes = 0;
  const bool nodesOverflow = __builtin_mul_overflow(rows + 1, columns + 1, &nodes) ||
                             __builtin_mul_overflow(nodes, layers + 1, &nodes);
  if (nodesOverflow || nodes > limits.nodes) {
    refuse(nodesOverflow ? "more nodes than 64 bits count" : std::to_string(nodes) + " nodes",
           limits.nodes);
  }
  // Gmsh numbers the faces' quadrilaterals after the elements: two faces across each axis, as
  // many quadrilaterals as elements in a plane across it.
  const bool gmsh = format == io::Format::Msh || format == io::Format::Msh2;
  std::int64_t elements = 0;
  bool elementsOverflow = __builtin_mul_overflow(rows, columns, &elements) ||
                          __builtin_mul_overflow(elements, layers, &elements);
  const std::array<std::array<std::int64_t, 2>, 3> planes{
      {{rows, columns}, {columns, layers}, {rows, layers}}};
  for (const auto& [first, second] : planes) {
    std::int64_t faces = 0;
    elementsOverflow =
        elementsOverflow || (gmsh && (__builtin_mul_overflow(first, second, &faces) ||
                                      __builtin_mul_overflow(faces, 2, &faces) ||
                                      __builtin_add_overflow(elements, faces, &elements)));
  }
  if (elementsOverflow || elements > limits.elements) {
    refuse(elementsOverflow
               ? "more elements than 64 bits count"
               : std::to_string(elements) + (gmsh ? " elements and faces" : " elements"),
           limits.elements);
  }
}

}  // namespace rectmesh::grid
