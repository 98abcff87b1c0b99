// Writes a box of cells of one type on the unit square or cube as a Gmsh MSH 2.2 file, laid out
// as rectmesh-grid lays out its own: the sides as physical groups 1 .. 2D (bottom, right, top,
// left, back, front) of their faces, the cells as group 2D + 1, "domain"; the cells numbered
// first, then each side's faces. For the solvers' proofs until the program writes these cells.
//   rectmesh_write_cell_msh TYPE AXES N0 N1 [N2] OUTPUT
// TYPE is triangle, tetra, quad9 or hexahedron27 (meshio's names), AXES the axis order, xy or yx
// in 2-D, xyz .. zyx in 3-D, the first fastest.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/detail/cell_lattice.hpp>

namespace {

using rectmesh::CellInfo;
using rectmesh::CellType;
using rectmesh::Point3;
using rectmesh::Side;

// Returns the exit status, so that main can print and leave in one statement; 2 marks bad
// arguments, 1 an output that could not be written.
int refuse(const std::string& what) {
  std::cerr << "rectmesh_write_cell_msh: " << what << "\n";
  return 2;
}

// Expects counts of at least 1, an order that is a permutation of 0 .. D - 1 and a type of
// dimension D, all of which main checks first. Positions and connectivity are held in memory whole
// before they are printed.
template <std::size_t D>
bool write(CellType type, const std::array<std::size_t, D>& order,
           const std::array<std::int64_t, D>& cells, const std::string& path) {
  const rectmesh::detail::CellLattice<D> lattice(type, cells, order);
  const CellInfo& info = lattice.info();
  const CellInfo& face = rectmesh::cellInfo(info.faceType);
  std::array<std::vector<double>, D> lines;
  std::array<std::span<const double>, D> spans;
  for (std::size_t axis = 0; axis < D; ++axis) {
    for (std::int64_t i = 0; i <= cells.at(axis); ++i) {
      // Dividing each index, rather than adding up a step, makes the last line exactly 1: 4 cells
      // give 0, 0.25, 0.5, 0.75, 1.
      lines.at(axis).push_back(static_cast<double>(i) / static_cast<double>(cells.at(axis)));
    }
    // Taken only once the vector is full, since a later push_back could reallocate and leave the
    // span dangling.
    spans.at(axis) = lines.at(axis);
  }
  std::ofstream out(path);
  // 17 significant digits are enough for a double to be read back unchanged.
  out.precision(17);
  out << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$PhysicalNames\n" << (2 * D) + 1 << "\n";
  for (std::size_t side = 0; side < 2 * D; ++side) {
    out << D - 1 << " " << side + 1 << " \"" << rectmesh::sideName(static_cast<Side>(side))
        << "\"\n";
  }
  const std::size_t domain = (2 * D) + 1;
  out << D << " " << domain << " \"domain\"\n$EndPhysicalNames\n";
  std::vector<Point3> positions(static_cast<std::size_t>(lattice.nodeCount()));
  lattice.nodePositions(1, positions, spans);
  out << "$Nodes\n" << positions.size() << "\n";
  for (std::size_t n = 0; n < positions.size(); ++n) {
    out << n + 1 << " " << positions[n].x << " " << positions[n].y << " " << positions[n].z << "\n";
  }
  // The format wants the number of elements ahead of the list, and faces count as elements, so
  // they are summed before any is printed.
  std::int64_t faces = 0;
  for (std::size_t side = 0; side < 2 * D; ++side) {
    faces += lattice.sideFaceCount(static_cast<Side>(side));
  }
  out << "$EndNodes\n$Elements\n" << lattice.elementCount() + faces << "\n";
  std::vector<std::int64_t> nodes(static_cast<std::size_t>(lattice.elementCount()) * info.nodes);
  lattice.elementNodes(1, nodes);
  // Runs on from the cells into the faces, so no element number repeats.
  std::int64_t number = 0;
  for (std::size_t e = 0; e < static_cast<std::size_t>(lattice.elementCount()); ++e) {
    // The 2 is the number of tags that follow: the physical group and the elementary entity, given
    // the same number here.
    out << ++number << " " << info.gmshType << " 2 " << domain << " " << domain;
    for (std::size_t k = 0; k < info.nodes; ++k) {
      // Element e's nodes start at e * info.nodes; gmshOrder says which of them Gmsh expects in
      // place k.
      out << " " << nodes[(e * info.nodes) + info.gmshOrder.at(k)];
    }
    out << "\n";
  }
  for (std::size_t side = 0; side < 2 * D; ++side) {
    std::vector<rectmesh::SideFace> list(
        static_cast<std::size_t>(lattice.sideFaceCount(static_cast<Side>(side))));
    lattice.sideFaces(static_cast<Side>(side), 0, list);
    for (const rectmesh::SideFace& f : list) {
      out << ++number << " " << face.gmshType << " 2 " << side + 1 << " " << side + 1;
      for (std::size_t k = 0; k < face.nodes; ++k) {
        out << " " << f.nodes.at(face.gmshOrder.at(k));
      }
      out << "\n";
    }
  }
  out << "$EndElements\n";
  // Closing flushes what is still buffered, so a write that fails only then still shows in the
  // result, as does any earlier failure.
  out.close();
  return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() != 5 && args.size() != 6) {
    return refuse("usage: TYPE AXES N0 N1 [N2] OUTPUT");
  }
  const auto type = rectmesh::cellTypeFromName(args[0]);
  if (!type) {
    return refuse("no cell type " + std::string(args[0]));
  }
  // All arguments but the type, the axes and the output are counts: five arguments mean 2-D, six
  // 3-D.
  const std::size_t dimension = args.size() - 3;
  if (static_cast<std::size_t>(rectmesh::cellInfo(*type).dimension) != dimension ||
      args[1].size() != dimension) {
    return refuse("the type, the axes and the counts disagree on the dimension");
  }
  std::array<std::size_t, 3> order{};
  std::array<std::int64_t, 3> cells{};
  for (std::size_t axis = 0; axis < dimension; ++axis) {
    const char letter = args[1].at(axis);
    // In 2-D the bound is 'z' itself, so only x and y pass.
    if (letter < 'x' || letter >= static_cast<char>('x' + dimension)) {
      return refuse("no axis order " + std::string(args[1]));
    }
    order.at(axis) = static_cast<std::size_t>(letter - 'x');
    // find gives the first occurrence, so a repeated letter is refused: in "xx" the second x is
    // found at 0, not 1. Distinct letters in range make a permutation.
    if (args[1].find(letter) != axis) {
      return refuse("no axis order " + std::string(args[1]));
    }
    const std::string_view count = args[2 + axis];
    std::int64_t& cellCount = cells.at(axis);
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), cellCount);
    // from_chars stops quietly at the first character it can't use, so "12a" would pass as 12
    // without the check on end. Counts too large for 64 bits set error.
    if (error != std::errc() || end != count.data() + count.size() || cellCount < 1) {
      return refuse("no count of cells " + std::string(count));
    }
  }
  const std::string path(args.back());
  const bool written = dimension == 2
                           ? write<2>(*type, {order[0], order[1]}, {cells[0], cells[1]}, path)
                           : write<3>(*type, order, cells, path);
  if (!written) {
    std::cerr << "rectmesh_write_cell_msh: cannot write " << path << "\n";
    return 1;
  }
  return 0;
}
