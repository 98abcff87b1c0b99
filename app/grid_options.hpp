#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>

#include "grid_axes.hpp"

namespace rectmesh::grid {

/// One file to write; the path "-" is standard output.
struct OutputTarget {
  std::string path;
  io::Format format = io::Format::Vtu;
  /// For a .pvtu, the VTU pieces it names (at least 1), written beside it; 0 for any other file.
  std::int64_t pieces = 0;
  /// For a .pvtu that is a symbolic link, the file its links end at (see linkedFile), which the
  /// .pvtu's content goes to; empty when path is no link.
  std::string linkedFile{};

  /// The file a .pvtu's pieces are named after and written beside: path, or the file its links
  /// name, so that the pieces are where the .pvtu that names them is.
  [[nodiscard]] const std::string& setFile() const noexcept {
    return linkedFile.empty() ? path : linkedFile;
  }
};

/// A command line that was accepted: everything a run needs, every value already checked.
struct GridOptions {
  std::int64_t rows = 0;
  std::int64_t columns = 0;
  /// Element layers along z: 0 for a rectangle of quadrilaterals, at least 1 for a box.
  std::int64_t layers = 0;
  std::vector<OutputTarget> outputs;
  /// The cells the mesh is made of, of its dimension: quadrilaterals, or hexahedra for a box,
  /// unless --cells says otherwise.
  CellType cellType = CellType::Quad;
  /// How the nodes are numbered, an order of the mesh's dimension (axisOrdersOf); nothing for
  /// the narrowest (narrowestAxisOrder).
  std::optional<AxisOrder> order = AxisOrder::Rows;
  /// The domain along x and y; a box's z is in depth.
  Box box;
  double gradeX = 1.0;
  double gradeY = 1.0;
  Depth depth;
  bool binary = false;
  bool quiet = false;
  /// Layers of ghost cells around each piece of a .pvtu, 0 for none.
  std::int64_t ghostLayers = 0;
  /// Whether --ghost-layers and --parts were given: under mpirun a set with ghost layers and no
  /// --parts has a piece a rank.
  bool ghostLayersGiven = false;
  bool piecesGiven = false;
  /// Threads that format each file, at least 1.
  unsigned threads = 1;
  /// Whether threads is --threads's, every file's; otherwise it is the machine's, which a binary
  /// file takes only two of (fileThreads).
  bool threadsGiven = false;

  /// Whether the mesh is a box (of the 3-D cellType), not a rectangle.
  [[nodiscard]] bool hexahedra() const noexcept { return layers > 0; }
  /// The cells along x, y and (of a box) z.
  template <std::size_t D>
  [[nodiscard]] std::array<std::int64_t, D> cells() const noexcept {
    if constexpr (D == 3) {
      return {columns, rows, layers};
    } else {
      return {columns, rows};
    }
  }
};

/// Calls use.template operator()<D>() with D the dimension of the mesh options describe, 2 or 3,
/// and returns what it returns.
template <typename Use>
decltype(auto) withDimension(const GridOptions& options, Use&& use) {
  return options.hexahedra() ? use.template operator()<3>() : use.template operator()<2>();
}

/// A command line that ends the program at once: help, the version, or a refusal.
struct EarlyExit {
  int status = 0;
  std::string standardOutput;
  std::string standardError;
};

/// The command line, read: options for a run, or what to print and the exit status.
using CommandLine = std::variant<GridOptions, EarlyExit>;

/// The refusal, "-o FILE: FORMAT files cannot hold NAME cells", of the first of outputs whose
/// format's files cannot hold cells of type (io::holdsCellType); nothing when each one's can. The
/// command line asks it of the type its mesh is made of before anything is built.
[[nodiscard]] std::optional<std::string> cellTypeRefusal(std::span<const OutputTarget> outputs,
                                                         CellType type);

/// Reads the program's arguments (arguments[0] is the program); refusals exit with status 2 and
/// a message naming the argument, before anything is built or any file is touched.
[[nodiscard]] CommandLine parseCommandLine(std::span<const char* const> arguments);

/// parseCommandLine for one of ranks processes a launcher started: a .pvtu set with
/// --ghost-layers and no --parts is read as one of `--parts ranks`, a piece a rank.
[[nodiscard]] CommandLine parseLaunchedCommandLine(std::span<const char* const> arguments,
                                                   int ranks);

}  // namespace rectmesh::grid
