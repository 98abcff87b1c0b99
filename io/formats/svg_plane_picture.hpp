#pragma once

#include <memory>

#include <rectmesh/io/mesh_source.hpp>

#include <rectmesh/io/formats/svg_picture.hpp>

namespace rectmesh::io::svg {

/// The picture of source, a mesh of quadrilaterals in the plane, y upwards: one group of its
/// elements, each element's number centred in it, each node's up and to the right of the node,
/// in the element whose lower left corner it is or, on the top and right sides, in the border.
/// Refers to source, which must outlive it.
[[nodiscard]] std::unique_ptr<Picture> planePicture(const MeshSource& source);

}  // namespace rectmesh::io::svg
