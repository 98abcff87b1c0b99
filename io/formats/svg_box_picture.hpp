#pragma once

#include <memory>

#include <rectmesh/io/mesh_source.hpp>

#include <rectmesh/io/formats/svg_picture.hpp>

namespace rectmesh::io::svg {

/// The picture of source, a box of hexahedra, in oblique projection (svg_oblique.hpp): a group
/// for each face it shows, top, right and front, drawn in that order. An element's number is
/// centred in each of its faces that shows, a node's up and to the right of the node, in the
/// face cell whose lower left corner it is (on the top, whose lower right corner it is) or, on
/// the outline's upper and right sides, in the border beyond them. Refers to source, which must
/// outlive it; source has its sides.
[[nodiscard]] std::unique_ptr<Picture> boxPicture(const MeshSource& source);

}  // namespace rectmesh::io::svg
