// The picture's frame depends on the domain's shape and size, never on where the domain lies.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace {

namespace io = rectmesh::io;
using rectmesh::Box;

std::string picture(std::int32_t rows, std::int32_t columns, const Box& box) {
  rectmesh::ElementMesh<rectmesh::QuadCell> mesh(
      rows, columns, rectmesh::makeRule(rectmesh::AxisOrder::Rows, rows, columns));
  mesh.generate();
  const std::vector<rectmesh::Point> positions =
      rectmesh::nodePositions(mesh, rectmesh::GridGeometry::uniform(rows, columns, box));
  const rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  std::ostringstream out;
  io::writeMesh(out, io::Format::Svg, io::meshData(mesh, positions, &boundary));
  return std::move(out).str();
}

// Positions of halves and whole numbers, exact wherever the domain is moved.
TEST(SvgFrame, AMovedDomainDrawsTheSamePicture) {
  const std::string here = picture(2, 3, Box{.x0 = 0, .y0 = 0, .x1 = 1.5, .y1 = 1});
  EXPECT_EQ(picture(2, 3, Box{.x0 = 8, .y0 = 16, .x1 = 9.5, .y1 = 17}), here);
  EXPECT_EQ(picture(2, 3, Box{.x0 = -32, .y0 = -4, .x1 = -30.5, .y1 = -3}), here);
}

// 592 pixels for the domain's longer side, the other as long as the domain is at that scale,
// with margins of 24 around both.
TEST(SvgFrame, IsAsTallAsTheDomainAtTheWidthsScale) {
  const auto header = [](const std::string& svg) { return svg.substr(0, svg.find("<rect")); };
  EXPECT_NE(header(picture(2, 1, Box{.x0 = 3, .y0 = 10, .x1 = 4, .y1 = 12}))
                .find(R"( width="344" height="640" viewBox="0 0 344 640">)"),
            std::string::npos);
  EXPECT_NE(header(picture(1, 4, Box{.x0 = -8, .y0 = 5, .x1 = 0, .y1 = 7}))
                .find(R"( width="640" height="196" viewBox="0 0 640 196">)"),
            std::string::npos);
  EXPECT_NE(header(picture(3, 1, Box{.x0 = 3, .y0 = 10, .x1 = 4, .y1 = 13}))
                .find(R"( width="246" height="640" viewBox="0 0 246 640">)"),
            std::string::npos);
}

}  // namespace
