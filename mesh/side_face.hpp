#pragma once

#include <array>
#include <cstdint>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/mesh/global_number.hpp>

namespace rectmesh {

/// One element face on a side of the domain: its nodes (the first faceNodeCount of its cell
/// type's CellInfo), the element it belongs to and which of the element's faces it is, from 0:
/// the face's place in CellInfo::faces, Abaqus's label less one (a quadrilateral's S1 = corners
/// 1-2 .. S4 = corners 4-1; a hexahedron's S1 = 1-2-3-4 (z low), S2 = 5-8-7-6 (z high), S3 =
/// 1-5-6-2 (y low), S4 = 2-6-7-3 (x high), S5 = 3-7-8-4 (y high), S6 = 4-8-5-1 (x low)).
///
/// The nodes run as CellInfo::faces lists them, counter-clockwise seen from outside the cell:
/// in the plane from one end of the edge to the other counter-clockwise around the domain (as
/// Edge of boundarySets), in space so that the normal by the right-hand rule points out of the
/// box. On a box's bottom, right, top and left the first two nodes of a hexahedron's face are
/// the element's edge of that side at its lower z, in the direction a rectangle's side edge runs.
struct SideFace {
  std::array<GlobalNumber, MaxFaceNodes> nodes{};
  /// From 1.
  GlobalNumber element = 0;
  std::int32_t elementFace = 0;
  friend bool operator==(const SideFace&, const SideFace&) = default;
};

}  // namespace rectmesh
