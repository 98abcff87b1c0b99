/*
 * Translates box faces to and from their names and to the face numbers of a hexahedron, through
 * switches that hold no state.
 */
#include <rectmesh/mesh/box_faces.hpp>

namespace rectmesh {

std::string_view faceName(Face face) noexcept {
  switch (face) {
    case Face::Bottom:
      return "bottom";
    case Face::Right:
      return "right";
    case Face::Top:
      return "top";
    case Face::Left:
      return "left";
    case Face::Back:
      return "back";
    case Face::Front:
      return "front";
  }
  return "unknown";
}

std::optional<Face> faceFromName(std::string_view name) noexcept {
  for (const Face face : Faces) {
    // Comparing with faceName keeps both directions in step; "unknown" matches no entry of Faces
    // and gives nothing.
    if (name == faceName(face)) {
      return face;
    }
  }
  return std::nullopt;
}

std::int32_t elementFaceOf(Face face) noexcept {
  switch (face) {
    case Face::Back:
      return 0;
    case Face::Front:
      return 1;
    case Face::Bottom:
      return 2;
    case Face::Right:
      return 3;
    case Face::Top:
      return 4;
    case Face::Left:
      // Left leaves the switch for the final return, which gives 5.
      break;
  }
  return 5;
}

}  // namespace rectmesh
