// write_path streamed|materialized|box FORMAT ascii|binary SIDE THREADS [FILE]: writes a
// SIDE × SIDE mesh (a SIDE × SIDE × SIDE box for box) in FORMAT into a sink that only counts, or
// into FILE, made anew and synced, and prints the bytes written.
//
// streamed is what rectmesh-grid does: the grid described, every block by closed form.
// materialized is what a caller with an ElementMesh does: the mesh built and numbered, its
// positions and sides stored, then the same writer reading them. box is a box described. A
// process of its own for each, so that the benchmark can read each one's peak resident memory
// (peak_memory.cpp) unmixed.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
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
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "discarding_sink.hpp"

namespace {

namespace io = rectmesh::io;

rectmesh::AxisLines unitLines(std::int64_t side) {
  return rectmesh::AxisLines::uniform(side, 0.0, 1.0);
}

void writeStreamed(io::BlockSink& sink, std::int64_t side, io::Format format,
                   const io::WriteOptions& options) {
  const rectmesh::StructuredGrid grid(rectmesh::AxisOrder::Rows, unitLines(side), unitLines(side));
  io::writeMesh(sink, format, io::StructuredSource<2>(grid), options);
}

void writeMaterialized(io::BlockSink& sink, std::int64_t side, io::Format format,
                       const io::WriteOptions& options) {
  const rectmesh::StructuredGrid grid(rectmesh::AxisOrder::Rows, unitLines(side), unitLines(side));
  const auto mesh = grid.mesh<rectmesh::QuadCell>();
  const std::vector<rectmesh::Point> positions = rectmesh::nodePositions(mesh, grid.geometry());
  const rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  const io::MeshDataSource source(io::meshData(mesh, positions, &boundary), format);
  io::writeMesh(sink, format, source, options);
}

void writeBox(io::BlockSink& sink, std::int64_t side, io::Format format,
              const io::WriteOptions& options) {
  const rectmesh::StructuredBox box(rectmesh::AxisOrder::Xyz, unitLines(side), unitLines(side),
                                    unitLines(side));
  io::writeMesh(sink, format, io::StructuredSource<3>(box), options);
}

// The file at path, made anew, closed on scope exit.
class NewFile {
 public:
  explicit NewFile(const std::string& path)
      : fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) {  // NOLINT
    if (fd < 0) {
      throw std::runtime_error("cannot make " + path);
    }
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  NewFile(NewFile&&) = delete;
  NewFile& operator=(NewFile&&) = delete;
  ~NewFile() { ::close(fd); }
  [[nodiscard]] int get() const noexcept { return fd; }

 private:
  int fd;
};

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  try {
    const bool counted = arguments.size() == 6 || arguments.size() == 7;
    const std::optional<io::Format> format =
        counted ? io::formatFromName(arguments[2]) : std::nullopt;
    const std::string_view path = counted ? arguments[1] : "";
    const auto write = path == "streamed"       ? writeStreamed
                       : path == "materialized" ? writeMaterialized
                       : path == "box"          ? writeBox
                                                : nullptr;
    if (!format || write == nullptr) {
      std::cerr << "usage: write_path streamed|materialized|box FORMAT ascii|binary SIDE THREADS "
                   "[FILE]\n";
      return 2;
    }
    const std::int64_t side = std::stoll(arguments[4]);
    io::WriteOptions options;
    options.binary = std::string_view(arguments[3]) == "binary";
    options.threads = static_cast<unsigned>(std::stoul(arguments[5]));
    std::uint64_t bytes = 0;
    if (arguments.size() == 7) {
      const NewFile file(arguments[6]);
      io::FileDescriptorSink sink(file.get(), io::formatName(*format), io::Durability::Fsync);
      write(sink, side, *format, options);
      bytes = sink.bytesWritten();
    } else {
      rectmesh::bench::DiscardingSink sink;
      write(sink, side, *format, options);
      bytes = sink.bytes();
    }
    std::cout << bytes << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "write_path: " << error.what() << std::endl;
    return 1;
  }
}
