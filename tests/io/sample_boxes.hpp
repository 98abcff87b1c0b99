#pragma once

#include <span>
#include <string_view>

#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::testing {

/// The boxes the writers are proven on in three dimensions: one cell, strips and slabs along
/// each axis, graded and explicit lines, every axis order, and boxes of more nodes than a block
/// of the writers holds.
[[nodiscard]] std::span<const std::string_view> sampleBoxNames() noexcept;

/// The sample box named name; throws std::invalid_argument for another name.
[[nodiscard]] StructuredBox makeSampleBox(std::string_view name);

}  // namespace rectmesh::testing
