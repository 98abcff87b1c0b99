#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

namespace rectmesh {

/// The kinds of cell a structured mesh is made of, and the kinds of face they have on its sides.
enum class CellType : std::uint8_t {
  Quad,          ///< four corners, counter-clockwise from the lower left
  Hexahedron,    ///< eight corners: the lower four counter-clockwise seen from +z, then the upper
  Triangle,      ///< three corners, counter-clockwise
  Tetra,         ///< four corners, the fourth on the side of the first three's normal
  Quad9,         ///< second order: the corners, the edges' midpoints, the centre
  Hexahedron27,  ///< second order: corners, edges' midpoints, faces' centres, the centre
  Line,          ///< two ends, a face of a quadrilateral or a triangle
  Line3,         ///< two ends and the midpoint, a face of a Quad9
};

/// The most nodes a cell or a face of one has.
inline constexpr std::size_t MaxCellNodes = 27;
inline constexpr std::size_t MaxFaceNodes = 9;
inline constexpr std::size_t MaxCellFaces = 6;

/// Which of a cell's nodes make up one of its faces, counter-clockwise seen from outside the
/// cell (in 2-D: in the direction that keeps the cell on the left), the face's corners first.
using CellFaceNodes = std::array<std::uint8_t, MaxFaceNodes>;

/// The facts of one cell type, in one row of CellTable: how many nodes, in which order, what the
/// formats call it, and its faces. Node order is VTK's; another format's order, where it differs,
/// is given as a permutation.
struct CellInfo {
  CellType type = CellType::Quad;
  /// meshio's name of the type, which `--cells` takes.
  std::string_view name;
  /// 1, 2 or 3.
  int dimension = 2;
  /// 1 for linear cells, 2 for the second-order Lagrange cells.
  int order = 1;
  std::size_t nodes = 0;
  std::size_t corners = 0;
  /// VTK's cell type number.
  std::uint8_t vtkType = 0;
  /// Gmsh's element type number.
  int gmshType = 0;
  /// Abaqus's element type for a mesh of these cells; empty where Abaqus has none the files use.
  std::string_view abaqusType;
  /// The type of its faces.
  CellType faceType = CellType::Line;
  /// Its faces, in the order of Abaqus's face labels S1, S2, ...; each of faceNodeCount nodes.
  std::size_t faceCount = 0;
  std::size_t faceNodeCount = 0;
  std::array<CellFaceNodes, MaxCellFaces> faces{};
  /// gmshOrder[k] is the node, in VTK's order, that Gmsh lists k-th.
  std::array<std::uint8_t, MaxCellNodes> gmshOrder{};
};

namespace detail {
// The identity permutation, for the types whose nodes Gmsh lists in VTK's order.
[[nodiscard]] constexpr std::array<std::uint8_t, MaxCellNodes> sameOrder() noexcept {
  std::array<std::uint8_t, MaxCellNodes> order{};
  std::iota(order.begin(), order.end(), std::uint8_t{0});
  return order;
}
}  // namespace detail

/// Every cell type's facts, in the order of CellType's enumerators.
// clang-format off
inline constexpr std::array<CellInfo, 8> CellTable{{
    {CellType::Quad, "quad", 2, 1, 4, 4, 9, 3, "CPS4", CellType::Line, 4, 2,
     {{{0, 1}, {1, 2}, {2, 3}, {3, 0}}}, detail::sameOrder()},
    {CellType::Hexahedron, "hexahedron", 3, 1, 8, 8, 12, 5, "C3D8", CellType::Quad, 6, 4,
     {{{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}},
     detail::sameOrder()},
    {CellType::Triangle, "triangle", 2, 1, 3, 3, 5, 2, "CPS3", CellType::Line, 3, 2,
     {{{0, 1}, {1, 2}, {2, 0}}}, detail::sameOrder()},
    {CellType::Tetra, "tetra", 3, 1, 4, 4, 10, 4, "C3D4", CellType::Triangle, 4, 3,
     {{{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}}, detail::sameOrder()},
    {CellType::Quad9, "quad9", 2, 2, 9, 4, 28, 10, "", CellType::Line3, 4, 3,
     {{{0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7}}}, detail::sameOrder()},
    {CellType::Hexahedron27, "hexahedron27", 3, 2, 27, 8, 29, 12, "", CellType::Quad9, 6, 9,
     {{{0, 3, 2, 1, 11, 10, 9, 8, 24},
       {4, 5, 6, 7, 12, 13, 14, 15, 25},
       {0, 1, 5, 4, 8, 17, 12, 16, 22},
       {1, 2, 6, 5, 9, 18, 13, 17, 21},
       {2, 3, 7, 6, 10, 19, 14, 18, 23},
       {3, 0, 4, 7, 11, 16, 15, 19, 20}}},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 16, 9, 17, 10, 18, 19, 12, 15, 13, 14, 24, 22, 20, 21, 23,
      25, 26}},
    {CellType::Line, "line", 1, 1, 2, 2, 3, 1, "", CellType::Line, 0, 0, {}, detail::sameOrder()},
    {CellType::Line3, "line3", 1, 2, 3, 2, 21, 8, "", CellType::Line3, 0, 0, {},
     detail::sameOrder()},
}};
// clang-format on

/// The row of CellTable for type.
[[nodiscard]] constexpr const CellInfo& cellInfo(CellType type) noexcept {
  return CellTable[static_cast<std::size_t>(type)];  // NOLINT(*-constant-array-index)
}

/// The types a mesh can be made of (the others are faces only), the default of each dimension
/// first.
inline constexpr std::array<CellType, 6> MeshCellTypes{CellType::Quad,     CellType::Hexahedron,
                                                       CellType::Triangle, CellType::Tetra,
                                                       CellType::Quad9,    CellType::Hexahedron27};

/// The mesh cell type of that name (meshio's, as CellInfo::name gives it); nothing for any other
/// name, a face type's among them.
[[nodiscard]] constexpr std::optional<CellType> cellTypeFromName(std::string_view name) noexcept {
  for (const CellType type : MeshCellTypes) {
    if (cellInfo(type).name == name) {
      return type;
    }
  }
  return std::nullopt;
}

namespace detail {
template <auto Count, typename Use, std::size_t... Type>
void withCellCount(std::size_t count, Use&& use, std::index_sequence<Type...> /*types*/) {
  const auto tryType = [&]<std::size_t K>() {
    constexpr std::size_t found = cellInfo(MeshCellTypes.at(K)).*Count;
    if (count != found) {
      return false;
    }
    use.template operator()<found>();
    return true;
  };
  static_cast<void>((tryType.template operator()<Type>() || ...));
}
}  // namespace detail

/// Calls use.template operator()<N>() with N = count when a mesh cell type has count of what
/// Count reads of its CellInfo (&CellInfo::nodes, &CellInfo::faceNodeCount), and nothing
/// otherwise: code over a cell's nodes compiled once for each length the table has, so that its
/// loops have a length known when compiled.
template <auto Count, typename Use>
void withCellCount(std::size_t count, Use&& use) {
  detail::withCellCount<Count>(count, use, std::make_index_sequence<MeshCellTypes.size()>());
}

}  // namespace rectmesh
