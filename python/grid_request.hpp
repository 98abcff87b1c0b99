#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::python {

/// A rectangle or a box, as Grid holds it.
using AnyMesh = std::variant<StructuredMesh<2>, StructuredMesh<3>>;

/// What Grid(...) was given, each value as Python passed it; nothing for an argument left out.
struct GridRequest {
  /// The sizes in decimal, as rectmesh-grid's ROWS COLUMNS LAYERS, so that a value beyond 64
  /// bits is refused in its words.
  std::string rows;
  std::string columns;
  std::optional<std::string> layers;
  std::optional<std::vector<double>> box;
  std::optional<std::vector<double>> grade;
  std::optional<std::string> rule;
  std::optional<std::string> cells;
};

/// The mesh request describes, checked as rectmesh-grid checks its command line, in the same
/// order: throws std::invalid_argument whose what() is the program's message without its name
/// ("--box: X1 must be greater than X0 in '1,0,0,1'"), and std::length_error for a mesh whose
/// elements 64 bits do not count.
[[nodiscard]] AnyMesh describedMesh(const GridRequest& request);

/// What Grid.write(...) was given, besides the file.
struct WriteRequest {
  std::optional<std::string> format;
  bool binary = false;
  std::optional<std::int64_t> threads;
  std::optional<std::int64_t> parts;
  std::optional<std::int64_t> ghostLayers;
};

/// A write, checked: the file's format and, for a .pvtu, its pieces (0 for any other file).
struct CheckedWrite {
  io::Format format = io::Format::Vtu;
  std::int64_t pieces = 0;
  /// For a .pvtu, the layers of ghost cells around each piece.
  std::int64_t ghostLayers = 0;
  bool binary = false;
  unsigned threads = 1;
};

/// The write of mesh to path that request asks for, checked as rectmesh-grid checks `-o path`
/// with the same options: throws std::invalid_argument with the program's message. A format
/// named is the file's whatever its extension; without one the extension says it.
[[nodiscard]] CheckedWrite checkedWrite(const AnyMesh& mesh, const std::string& path,
                                        const WriteRequest& request);

}  // namespace rectmesh::python
