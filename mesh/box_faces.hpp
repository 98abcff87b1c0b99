#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <rectmesh/mesh/global_number.hpp>

namespace rectmesh {

/// A face of a box X0 <= x <= X1, Y0 <= y <= Y1, Z0 <= z <= Z1, seen with z towards the viewer,
/// so that the first four keep the meaning and order of a rectangle's sides (Side) in every
/// plane z = const: bottom y = Y0, right x = X1, top y = Y1, left x = X0; then back z = Z0 and
/// front z = Z1. Files that number groups number them 1 .. 6 in this order.
enum class Face { Bottom, Right, Top, Left, Back, Front };

/// Every face, in the order of the enumerators.
inline constexpr std::array<Face, 6> Faces{Face::Bottom, Face::Right, Face::Top,
                                           Face::Left,   Face::Back,  Face::Front};

/// "bottom", "right", "top", "left", "back" or "front".
[[nodiscard]] std::string_view faceName(Face face) noexcept;

/// The face of that name (as faceName gives it); nothing for any other name.
[[nodiscard]] std::optional<Face> faceFromName(std::string_view name) noexcept;

/// The hexahedron face (0 .. 5, Abaqus's S1 .. S6) that lies on face of the box: back S1,
/// front S2, bottom S3, right S4, top S5, left S6.
[[nodiscard]] std::int32_t elementFaceOf(Face face) noexcept;

/// One quadrilateral of a box's face: the face elementFace of hexahedron element.
///
/// elementFace numbers a hexahedron's faces 0 .. 5 as Abaqus's S1 .. S6, with HexCell's corners
/// 1-based: S1 = 1-2-3-4 (z low), S2 = 5-8-7-6 (z high), S3 = 1-5-6-2 (y low), S4 = 2-6-7-3
/// (x high), S5 = 3-7-8-4 (y high), S6 = 4-8-5-1 (x low).
///
/// nodes are that face's four corners counter-clockwise seen from outside the box (the normal by
/// the right-hand rule points out): S1 as 1-4-3-2, S2 as 5-6-7-8, S3 as 1-2-6-5, S4 as 2-3-7-6,
/// S5 as 3-4-8-7, S6 as 4-1-5-8. On the bottom, right, top and left faces the first two nodes
/// are the element's edge of that side at its lower z, in the direction a rectangle's side edge
/// runs (counter-clockwise around the domain seen from +z).
struct FaceQuad {
  std::array<GlobalNumber, 4> nodes{};
  GlobalNumber element = 0;
  std::int32_t elementFace = 0;
  friend bool operator==(const FaceQuad&, const FaceQuad&) = default;
};

}  // namespace rectmesh
