#include <rectmesh/elements/cell_type.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace rectmesh::test {
namespace {

using Vec = std::array<double, 3>;

// Each type's nodes in VTK's order on its unit cell, as VTK's cells give their parametric
// coordinates: the corners, then (second order) the edges' midpoints, the faces' centres, the
// centre.
std::vector<Vec> unitCell(CellType type) {
  switch (type) {
    case CellType::Quad:
      return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    case CellType::Triangle:
      return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    case CellType::Tetra:
      return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    case CellType::Quad9:
      return {{0, 0, 0},   {1, 0, 0},   {1, 1, 0},   {0, 1, 0},    {0.5, 0, 0},
              {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}, {0.5, 0.5, 0}};
    case CellType::Hexahedron:
    case CellType::Hexahedron27: {
      std::vector<Vec> nodes{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
      if (type == CellType::Hexahedron) {
        return nodes;
      }
      const std::vector<Vec> more{{0.5, 0, 0},   {1, 0.5, 0},   {0.5, 1, 0},    {0, 0.5, 0},
                                  {0.5, 0, 1},   {1, 0.5, 1},   {0.5, 1, 1},    {0, 0.5, 1},
                                  {0, 0, 0.5},   {1, 0, 0.5},   {1, 1, 0.5},    {0, 1, 0.5},
                                  {0, 0.5, 0.5}, {1, 0.5, 0.5}, {0.5, 0, 0.5},  {0.5, 1, 0.5},
                                  {0.5, 0.5, 0}, {0.5, 0.5, 1}, {0.5, 0.5, 0.5}};
      nodes.insert(nodes.end(), more.begin(), more.end());
      return nodes;
    }
    case CellType::Line:
      return {{0, 0, 0}, {1, 0, 0}};
    case CellType::Line3:
      break;
  }
  return {{0, 0, 0}, {1, 0, 0}, {0.5, 0, 0}};
}

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {(a[1] * b[2]) - (a[2] * b[1]), (a[2] * b[0]) - (a[0] * b[2]),
          (a[0] * b[1]) - (a[1] * b[0])};
}
double dot(const Vec& a, const Vec& b) { return (a[0] * b[0]) + (a[1] * b[1]) + (a[2] * b[2]); }
Vec mean(const std::vector<Vec>& points) {
  Vec sum{};
  for (const Vec& p : points) {
    for (std::size_t k = 0; k < 3; ++k) {
      sum[k] += p[k] / static_cast<double>(points.size());
    }
  }
  return sum;
}

// A face's normal from its corners: an edge's to its right, a polygon's by the right-hand rule.
Vec normalOf(const std::vector<Vec>& corners) {
  if (corners.size() == 2) {
    return {corners[1][1] - corners[0][1], corners[0][0] - corners[1][0], 0.0};
  }
  Vec normal{};
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Vec c = cross(corners[k], corners[(k + 1) % corners.size()]);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      normal[axis] += c[axis];
    }
  }
  return normal;
}

TEST(CellTable, RowsAreInTheOrderOfTheTypesAndNamesFindThem) {
  for (std::size_t k = 0; k < CellTable.size(); ++k) {
    const CellInfo& row = CellTable.at(k);
    EXPECT_EQ(static_cast<std::size_t>(row.type), k);
    EXPECT_EQ(unitCell(row.type).size(), row.nodes) << row.name;
  }
  for (const CellType type : MeshCellTypes) {
    EXPECT_EQ(cellTypeFromName(cellInfo(type).name), type);
  }
  EXPECT_FALSE(cellTypeFromName("line").has_value()) << "a face type is no mesh's";
  EXPECT_FALSE(cellTypeFromName("quad8").has_value());
}

// Every face of every type's unit cell: its normal points out of the cell, its face type's
// corners come first, and a second-order face's midside nodes and centre sit between them.
// Every count a mesh cell type has reaches code compiled for it, a count none has reaches none.
TEST(CellTable, CountsOfNodesAndFaceNodesReachCodeCompiledForThem) {
  const auto reached = []<auto Count>(std::size_t count) {
    std::vector<std::size_t> lengths;
    withCellCount<Count>(count, [&lengths]<std::size_t N>() { lengths.push_back(N); });
    return lengths;
  };
  for (const CellType type : MeshCellTypes) {
    const CellInfo& cell = cellInfo(type);
    SCOPED_TRACE(std::string(cell.name));
    EXPECT_EQ(reached.operator()<&CellInfo::nodes>(cell.nodes), std::vector{cell.nodes});
    EXPECT_EQ(reached.operator()<&CellInfo::faceNodeCount>(cell.faceNodeCount),
              std::vector{cell.faceNodeCount});
  }
  for (const std::size_t none : {std::size_t{0}, std::size_t{5}, std::size_t{28}}) {
    EXPECT_TRUE(reached.operator()<&CellInfo::nodes>(none).empty()) << none;
  }
}

TEST(CellTable, FacesOfAUnitCellFaceOutwardWithTheirMidpointsBetweenTheirCorners) {
  for (const CellType type : MeshCellTypes) {
    const CellInfo& info = cellInfo(type);
    SCOPED_TRACE(std::string(info.name));
    const std::vector<Vec> nodes = unitCell(type);
    const Vec centre = mean(
        std::vector<Vec>(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(info.corners)));
    const CellInfo& face = cellInfo(info.faceType);
    EXPECT_EQ(info.faceNodeCount, face.nodes);
    std::set<std::size_t> covered;
    for (std::size_t f = 0; f < info.faceCount; ++f) {
      std::vector<Vec> corners;
      for (std::size_t k = 0; k < face.corners; ++k) {
        corners.push_back(nodes.at(info.faces.at(f).at(k)));
      }
      EXPECT_GT(dot(normalOf(corners), minus(mean(corners), centre)), 0.0) << "face " << f;
      const std::size_t edges = face.corners == 2 ? 1 : face.corners;
      for (std::size_t k = 0; face.order == 2 && k < edges; ++k) {
        EXPECT_EQ(nodes.at(info.faces.at(f).at(face.corners + k)),
                  mean({corners[k], corners[(k + 1) % face.corners]}))
            << "face " << f << " edge " << k;
      }
      if (face.order == 2 && face.corners == 4) {
        EXPECT_EQ(nodes.at(info.faces.at(f).at(8)), mean(corners)) << "face " << f;
      }
      for (std::size_t k = 0; k < info.faceNodeCount; ++k) {
        covered.insert(info.faces.at(f).at(k));
      }
    }
    // Every node but a second-order cell's centre is on a face.
    EXPECT_EQ(covered.size(), info.order == 2 ? info.nodes - 1 : info.nodes);
    if (info.order == 2) {
      EXPECT_EQ(nodes.back(), centre);
    }
  }
}

// The faces in Abaqus's label order: the corners of S1, S2, ... (1-based) of CPS4, CPS3, C3D8 and
// C3D4, which the second-order types share with the first-order ones.
TEST(CellTable, FacesAreInTheOrderOfAbaqusLabels) {
  using Labels = std::vector<std::set<int>>;
  const Labels quad{{1, 2}, {2, 3}, {3, 4}, {4, 1}};
  const Labels hexahedron{{1, 2, 3, 4}, {5, 8, 7, 6}, {1, 5, 6, 2},
                          {2, 6, 7, 3}, {3, 7, 8, 4}, {4, 8, 5, 1}};
  const std::vector<std::pair<CellType, Labels>> cases{
      {CellType::Quad, quad},
      {CellType::Quad9, quad},
      {CellType::Triangle, {{1, 2}, {2, 3}, {3, 1}}},
      {CellType::Hexahedron, hexahedron},
      {CellType::Hexahedron27, hexahedron},
      {CellType::Tetra, {{1, 2, 3}, {1, 4, 2}, {2, 4, 3}, {3, 4, 1}}},
  };
  for (const auto& [type, labels] : cases) {
    const CellInfo& info = cellInfo(type);
    ASSERT_EQ(info.faceCount, labels.size()) << info.name;
    for (std::size_t f = 0; f < labels.size(); ++f) {
      std::set<int> corners;
      for (std::size_t k = 0; k < cellInfo(info.faceType).corners; ++k) {
        corners.insert(info.faces.at(f).at(k) + 1);
      }
      EXPECT_EQ(corners, labels[f]) << info.name << " S" << f + 1;
    }
  }
}

// Gmsh's 27-node hexahedron on the same unit cell, as Gmsh's node ordering lists it: the corners
// as VTK's; the edges (0,1), (0,3), (0,4), (1,2), (1,5), (2,3), (2,6), (3,7), (4,5), (4,7), (5,6),
// (6,7); the faces (0,3,2,1), (0,1,5,4), (0,4,7,3), (1,2,6,5), (2,3,7,6), (4,5,6,7); the centre.
// gmshOrder must send each of Gmsh's nodes to VTK's at the same point.
TEST(CellTable, GmshOrderOfTheHexahedron27PutsEachNodeAtGmshsPoint) {
  const std::vector<Vec> vtk = unitCell(CellType::Hexahedron27);
  std::vector<Vec> gmsh(vtk.begin(), vtk.begin() + 8);
  const std::vector<std::array<int, 2>> edges{{0, 1}, {0, 3}, {0, 4}, {1, 2}, {1, 5}, {2, 3},
                                              {2, 6}, {3, 7}, {4, 5}, {4, 7}, {5, 6}, {6, 7}};
  for (const auto& [a, b] : edges) {
    gmsh.push_back(mean({vtk[static_cast<std::size_t>(a)], vtk[static_cast<std::size_t>(b)]}));
  }
  const std::vector<std::array<int, 4>> faces{{0, 3, 2, 1}, {0, 1, 5, 4}, {0, 4, 7, 3},
                                              {1, 2, 6, 5}, {2, 3, 7, 6}, {4, 5, 6, 7}};
  for (const auto& face : faces) {
    std::vector<Vec> corners;
    corners.reserve(face.size());
    for (const int corner : face) {
      corners.push_back(vtk[static_cast<std::size_t>(corner)]);
    }
    gmsh.push_back(mean(corners));
  }
  gmsh.push_back(mean(std::vector<Vec>(vtk.begin(), vtk.begin() + 8)));
  const CellInfo& info = cellInfo(CellType::Hexahedron27);
  std::set<int> used;
  for (std::size_t k = 0; k < info.nodes; ++k) {
    EXPECT_EQ(vtk.at(info.gmshOrder.at(k)), gmsh[k]) << "Gmsh's node " << k;
    used.insert(info.gmshOrder.at(k));
  }
  EXPECT_EQ(used.size(), info.nodes) << "not a permutation";
  // The other types Gmsh lists in VTK's order.
  for (const CellInfo& other : CellTable) {
    if (other.type == CellType::Hexahedron27) {
      continue;
    }
    for (std::size_t k = 0; k < other.nodes; ++k) {
      EXPECT_EQ(other.gmshOrder.at(k), k) << other.name;
    }
  }
}

}  // namespace
}  // namespace rectmesh::test
