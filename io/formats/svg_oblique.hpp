#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_source.hpp>

// The box seen in oblique (cabinet) projection: x to the right, y upwards, z towards the viewer,
// depth drawn at half its length receding at 30 degrees, so that the back of the box lies up and
// to the right of its front and the front, top and right faces show. Private to the SVG writer.

namespace rectmesh::io::svg {

/// A length along z is drawn depthScale as long, at depthAngle degrees above the x axis:
/// depthAcross to the left and depthUp downwards for each unit towards the viewer.
inline constexpr double depthAngle = 30.0;
inline constexpr double depthScale = 0.5;
inline constexpr double depthAcross = 0.4330127018922193;  // 0.5 cos 30°
inline constexpr double depthUp = 0.25;                    // 0.5 sin 30°
/// How far a line going back into the picture rises for a unit across: tan 30°.
inline constexpr double depthRise = depthUp / depthAcross;

/// Where position is drawn in the plane of the picture, at half scale: halves of the positions
/// across the whole range of double are finite, and so is what they project to.
[[nodiscard]] constexpr Point project(const Point3& position) noexcept {
  return {position.x / 2 - depthAcross * (position.z / 2),
          position.y / 2 - depthUp * (position.z / 2)};
}

/// The faces of a box its picture shows, in the order they are drawn: top and right, which lie
/// back from the front, then the front, so that nothing behind shows through.
enum class ShownFace : std::uint8_t { Top, Right, Front };
inline constexpr std::array<ShownFace, 3> ShownFaces{ShownFace::Top, ShownFace::Right,
                                                     ShownFace::Front};

/// "top", "right" or "front".
[[nodiscard]] std::string_view nameOf(ShownFace face) noexcept;

/// Quadrilaterals of face: those of its side of the source.
[[nodiscard]] std::int64_t cellCountOf(const MeshSource& source, ShownFace face) noexcept;

/// A hexahedron's face on a face of the box as seen: its element, its corners from the lower left
/// counter-clockwise as drawn (the front face's as the plane's elements go) and where they are
/// drawn (project).
struct FaceCell {
  GlobalNumber element = 0;
  std::array<GlobalNumber, 4> nodes{};
  std::array<Point, 4> points{};
};

/// The cells offset .. offset + out.size() - 1 (from 0) of face, in the order of the source's
/// side (increasing element number, x fastest, then y, then z). Their positions come from a
/// box's lines when the source describes one, otherwise from reading each of their nodes once.
void readFaceCells(const MeshSource& source, ShownFace face, std::int64_t offset,
                   std::span<FaceCell> out);

}  // namespace rectmesh::io::svg
