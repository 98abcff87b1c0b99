#include "sample_meshes.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::testing {

namespace {

// The factory also accepts "empty", which is left out here so that loops over the names don't meet
// a mesh without elements; a test wanting it must ask for it.
constexpr std::array<std::string_view, 9> names{
    "1x1",  "3x1",  "2x3", "graded", "wide-columns", "narrowest-tall", "narrowest-wide",
    "fine", "strip"};

SampleMesh numbered(std::int32_t rows, std::int32_t columns, std::unique_ptr<Numerator> rule,
                    const GridGeometry& geometry) {
  ElementMesh<QuadCell> mesh(rows, columns, std::move(rule));
  mesh.generate();
  // Positions and boundary are both computed from the mesh, so they come after generate() and
  // before the mesh is moved into the result.
  std::vector<Point> positions = nodePositions(mesh, geometry);
  BoundarySets boundary = boundarySets(mesh);
  return {std::move(mesh), std::move(positions), std::move(boundary)};
}

SampleMesh rowRule(std::int32_t rows, std::int32_t columns, const GridGeometry& geometry) {
  return numbered(rows, columns, makeRule(AxisOrder::Rows, rows, columns), geometry);
}

}  // namespace

std::span<const std::string_view> sampleMeshNames() noexcept { return names; }

SampleMesh makeSampleMesh(std::string_view name) {
  if (name == "1x1") {
    return rowRule(1, 1, GridGeometry::uniform(1, 1, Box{.x0 = 0, .y0 = 0, .x1 = 1, .y1 = 1}));
  }
  if (name == "3x1") {
    return rowRule(3, 1, GridGeometry::uniform(3, 1, Box{.x0 = 0, .y0 = 0, .x1 = 1, .y1 = 3}));
  }
  if (name == "2x3") {
    return rowRule(2, 3, GridGeometry::uniform(2, 3, Box{.x0 = 0, .y0 = 0, .x1 = 1.5, .y1 = 1}));
  }
  if (name == "graded") {
    // Gradings whose positions have no short decimal form, so that every digit must survive.
    const Box box{.x0 = -1.0, .y0 = 0.1, .x1 = 2.0, .y1 = 1.7};
    return rowRule(4, 5, GridGeometry::graded(4, 5, box, 1.3, 0.7));
  }
  if (name == "wide-columns") {
    return numbered(2, 7, makeRule(AxisOrder::Columns, 2, 7),
                    GridGeometry::uniform(2, 7, Box{.x0 = 0, .y0 = 0, .x1 = 7, .y1 = 2}));
  }
  if (name == "narrowest-tall") {
    return numbered(6, 2, narrowestRule(6, 2),
                    GridGeometry::uniform(6, 2, Box{.x0 = 0, .y0 = 0, .x1 = 2, .y1 = 6}));
  }
  if (name == "narrowest-wide") {
    return numbered(
        2, 6, narrowestRule(2, 6),
        GridGeometry::explicitLines(2, 6, {0.0, 0.5, 1.25, 2.0, 3.5, 4.0, 6.0}, {-1.0, 0.25, 1.0}));
  }
  if (name == "fine") {
    // Too fine for labels in a picture of the usual size, which grows until every element's
    // number fits; sides longer than a line of an Abaqus set.
    return rowRule(40, 60, GridGeometry::uniform(40, 60, Box{.x0 = 0, .y0 = 0, .x1 = 3, .y1 = 2}));
  }
  if (name == "empty") {
    ElementMesh<QuadCell> mesh(0, 0);
    BoundarySets boundary = boundarySets(mesh);
    return {std::move(mesh), {}, std::move(boundary)};
  }
  if (name == "strip") {
    // So thin that the picture grows for its cells to stay visible, and too long for its
    // numbers to fit in the largest canvas: none is drawn.
    return rowRule(1, 200,
                   GridGeometry::uniform(1, 200, Box{.x0 = 0, .y0 = 0, .x1 = 200, .y1 = 1}));
  }
  throw std::invalid_argument("no sample mesh named '" + std::string(name) + "'");
}

SampleMesh makeSquareMesh(std::int32_t side) {
  // The extent is whatever a default Box holds, whatever the side, so a larger side gives smaller
  // cells and not a larger square.
  return rowRule(side, side, GridGeometry::uniform(side, side, Box{}));
}

}  // namespace rectmesh::testing
