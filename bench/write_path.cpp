// write_path streamed|materialized FORMAT ascii|binary SIDE THREADS: writes a SIDE × SIDE mesh in
// FORMAT into a sink that only counts, and prints the bytes written.
//
// streamed is what rectmesh-grid does: the grid described, every block by closed form.
// materialized is what a caller with an ElementMesh does: the mesh built and numbered, its
// positions and sides stored, then the same writer reading them. A process of its own for each,
// so that the benchmark can read each one's peak resident memory (peak_memory.cpp) unmixed.

#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

namespace {

namespace io = rectmesh::io;

std::uint64_t writeStreamed(const rectmesh::StructuredGrid& grid, io::Format format,
                            const io::WriteOptions& options) {
  io::DiscardingSink sink;
  io::writeMesh(sink, format, io::GridSource(grid), options);
  return sink.bytes();
}

std::uint64_t writeMaterialized(const rectmesh::StructuredGrid& grid, io::Format format,
                                const io::WriteOptions& options) {
  const auto mesh = grid.mesh<rectmesh::QuadCell>();
  const std::vector<rectmesh::Point> positions = rectmesh::nodePositions(mesh, grid.geometry());
  const rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  const io::MeshDataSource source(io::MeshData{mesh, positions, &boundary}, format);
  io::DiscardingSink sink;
  io::writeMesh(sink, format, source, options);
  return sink.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  try {
    const std::optional<io::Format> format =
        arguments.size() == 6 ? io::formatFromName(arguments[2]) : std::nullopt;
    const std::string_view path = arguments.size() == 6 ? arguments[1] : "";
    if (!format || (path != "streamed" && path != "materialized")) {
      std::cerr << "usage: write_path streamed|materialized FORMAT ascii|binary SIDE THREADS\n";
      return 2;
    }
    const std::int64_t side = std::stoll(arguments[4]);
    io::WriteOptions options;
    options.binary = std::string_view(arguments[3]) == "binary";
    options.threads = static_cast<unsigned>(std::stoul(arguments[5]));
    const rectmesh::StructuredGrid grid(rectmesh::NumberingRule::Rows,
                                        rectmesh::AxisLines::uniform(side, 0.0, 1.0),
                                        rectmesh::AxisLines::uniform(side, 0.0, 1.0));
    std::cout << (path == "streamed" ? writeStreamed(grid, *format, options)
                                     : writeMaterialized(grid, *format, options))
              << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "write_path: " << error.what() << std::endl;
    return 1;
  }
}
