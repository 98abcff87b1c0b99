#include <rectmesh/io/formats/vtkhdf_writer.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <rectmesh/io/formats/hdf5_blocks.hpp>
#include <rectmesh/io/formats/hdf5_file.hpp>
#include <rectmesh/io/formats/vtu_arrays.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>

namespace rectmesh::io {

namespace {

using hdf5::Dataset;
using hdf5::DatasetRows;
using hdf5::Shape;
using hdf5::Type;

// What HDF5's own structures take beyond the arrays, at most: the superblock, the groups'
// symbol tables and heaps, each dataset's and attribute's header (a few hundred bytes each).
constexpr std::uint64_t structureBytes = std::uint64_t{64} << 10;

// The name HDF5 is to write path's content under, which the set must give.
std::string contentPathOf(const OutputFileSet& files, const std::string& path,
                          std::string_view format) {
  std::string content = files.contentPath(path);
  if (content.empty()) {
    throw std::invalid_argument(
        std::string(format) + ": " + path +
        ": an HDF5 file needs a file it can seek, which this output is not");
  }
  return content;
}

// HDF5 1.10 cannot close a file whose last writes fail: the file stays half closed and its exit
// handlers crash on it. So the room the file takes at most is found before HDF5 writes a byte:
// beyond the process's file size limit the file is refused as a write past it would be (EFBIG),
// before HDF5 opens it; on a file system without that room (ENOSPC) once it has created it (its
// truncation would give the room back), the blocks reserved past the end without growing it.
void refuseBeyondSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes > limit.rlim_cur) {
    throw std::system_error(EFBIG, std::generic_category(), "reserving the HDF5 file's room");
  }
}

void reserveRoom(int fd, std::uint64_t bytes) {
  // A file system that reserves nothing ahead is written as any other file is.
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    throw std::system_error(errno, std::generic_category(), "reserving the HDF5 file's room");
  }
}

// What was reserved past the file's end goes back once it is written.
void releaseRoom(int fd) noexcept {
  struct stat status {};
  if (::fstat(fd, &status) == 0) {
    static_cast<void>(::ftruncate(fd, status.st_size));
  }
}

// Rows of the arrays the VTU writer formats for its appended data: the same records, little-endian.
BlockPlan::Items vtuRecords(const MeshSource& source, detail::VtuArray array) {
  return [&source, array](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
    detail::formatVtuValues(source, array, true, first, count, out);
  };
}

void writeVtkhdfFile(const std::string& name, int fd, std::uint64_t room, const MeshSource& source,
                     const WriteOptions& options) {
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  const std::uint64_t corners = source.nodesPerElement();
  refuseBeyondSizeLimit(room);
  hdf5::File file(name);
  reserveRoom(fd, room);
  {
    const hdf5::Group root = file.root();
    const hdf5::Group vtk = root.group("VTKHDF");
    const std::array<std::int64_t, 2> version{1, 0};
    vtk.attribute("Version", version);
    vtk.attribute("Type", "UnstructuredGrid");
    // One piece: each count a one-element array.
    const std::array<std::int64_t, 1> pointCount{static_cast<std::int64_t>(nodes)};
    const std::array<std::int64_t, 1> cellCount{static_cast<std::int64_t>(elements)};
    const std::array<std::int64_t, 1> idCount{static_cast<std::int64_t>(elements * corners)};
    vtk.smallDataset("NumberOfPoints", pointCount);
    vtk.smallDataset("NumberOfCells", cellCount);
    vtk.smallDataset("NumberOfConnectivityIds", idCount);
    const Dataset points = vtk.dataset("Points", Type::Float64, nodes, 3, Shape::Table);
    const Dataset connectivity = vtk.dataset("Connectivity", Type::Int64, elements, corners);
    // Where each cell's ids begin, and last where they end: one more than the cells.
    const Dataset offsets = vtk.dataset("Offsets", Type::Int64, elements + 1);
    const Dataset types = vtk.dataset("Types", Type::UInt8, elements);
    const hdf5::Group pointData = vtk.group("PointData");
    const Dataset node = pointData.dataset("node", Type::Int64, nodes);
    const hdf5::Group cellData = vtk.group("CellData");
    const Dataset element = cellData.dataset("element", Type::Int64, elements);
    using Array = detail::VtuArray;
    const std::array<DatasetRows, 6> rows{{
        {&points, vtuRecords(source, Array::Points)},
        {&connectivity, vtuRecords(source, Array::Connectivity)},
        {&offsets,
         [corners](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
           for (std::uint64_t k = first; k < first + count; ++k) {
             out.littleEndian(static_cast<std::int64_t>(k * corners));
           }
         }},
        {&types, vtuRecords(source, Array::Types)},
        {&node, vtuRecords(source, Array::Node)},
        {&element, vtuRecords(source, Array::Element)},
    }};
    hdf5::writeRows(rows, options);
  }
  file.close();
}

// The faces of every side, side after side, as one run of rows: put(side, faces) for those of
// rows first .. first + count - 1, a side's run at a time.
template <typename Put>
void forEachSideRun(const MeshSource& source, std::uint64_t first, std::uint64_t count, Put&& put) {
  std::vector<SideFace> faces;
  std::uint64_t sideStart = 0;
  for (std::size_t side = 0; side < source.sideCount() && count > 0; ++side) {
    const auto sideFaces = static_cast<std::uint64_t>(source.sideFaceCount(side));
    if (first < sideStart + sideFaces) {
      const std::uint64_t offset = first - sideStart;
      const std::uint64_t run = std::min(count, sideFaces - offset);
      faces.resize(run);
      source.sideFaces(side, static_cast<std::int64_t>(offset), faces);
      put(side, std::span<const SideFace>(faces));
      first += run;
      count -= run;
    }
    sideStart += sideFaces;
  }
}

std::uint64_t sideFaceTotal(const MeshSource& source) noexcept {
  std::uint64_t faces = 0;
  for (std::size_t side = 0; side < source.sideCount(); ++side) {
    faces += static_cast<std::uint64_t>(source.sideFaceCount(side));
  }
  return faces;
}

// XDMF's names of the cells, and of their faces.
std::string_view xdmfTopology(CellType type) noexcept {
  switch (type) {
    case CellType::Quad:
      return "Quadrilateral";
    case CellType::Hexahedron:
      return "Hexahedron";
    case CellType::Triangle:
      return "Triangle";
    case CellType::Tetra:
      return "Tetrahedron";
    case CellType::Quad9:
      return "Quadrilateral_9";
    case CellType::Hexahedron27:
      return "Hexahedron_27";
    case CellType::Line:
      return "PolyLine";
    case CellType::Line3:
      break;
  }
  return "Edge_3";
}

// name as XML text.
std::string escaped(std::string_view name) {
  std::string text;
  for (const char letter : name) {
    switch (letter) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      default:
        text += letter;
    }
  }
  return text;
}

// The XDMF text of source, its heavy data in the file named dataName beside it; from the counts
// alone.
std::string xdmfText(const MeshSource& source, const std::string& dataName) {
  const std::string data = escaped(dataName) + ":";
  const CellInfo& cell = source.cell();
  const std::string elements = std::to_string(source.elementCount());
  const std::string corners = std::to_string(cell.nodes);
  const std::string faces = std::to_string(sideFaceTotal(source));
  const std::string faceNodes = std::to_string(cell.faceNodeCount);
  const std::string dimension = std::to_string(cell.dimension);
  return "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE Xdmf SYSTEM \"Xdmf.dtd\" []>\n"
         "<Xdmf Version=\"3.0\" xmlns:xi=\"http://www.w3.org/2001/XInclude\">\n"
         "  <Domain>\n"
         "    <Grid Name=\"mesh\" GridType=\"Uniform\">\n"
         "      <Topology TopologyType=\"" +
         std::string(xdmfTopology(cell.type)) + "\" NumberOfElements=\"" + elements +
         "\" NodesPerElement=\"" + corners +
         "\">\n"
         "        <DataItem Dimensions=\"" +
         elements + " " + corners + R"(" NumberType="Int" Precision="8" Format="HDF">)" + data +
         "/Mesh/mesh/topology</DataItem>\n"
         "      </Topology>\n"
         "      <Geometry GeometryType=\"" +
         (cell.dimension == 3 ? "XYZ" : "XY") +
         "\">\n"
         "        <DataItem Dimensions=\"" +
         std::to_string(source.nodeCount()) + " " + dimension +
         R"(" NumberType="Float" Precision="8" Format="HDF">)" + data +
         "/Mesh/mesh/geometry</DataItem>\n"
         "      </Geometry>\n"
         "    </Grid>\n"
         "    <Grid Name=\"facet_tags\" GridType=\"Uniform\">\n"
         "      <xi:include xpointer=\"xpointer(/Xdmf/Domain/Grid/Geometry)\" />\n"
         "      <Topology TopologyType=\"" +
         std::string(xdmfTopology(cell.faceType)) + "\" NumberOfElements=\"" + faces +
         "\" NodesPerElement=\"" + faceNodes +
         "\">\n"
         "        <DataItem Dimensions=\"" +
         faces + " " + faceNodes + R"(" NumberType="Int" Precision="8" Format="HDF">)" + data +
         "/MeshTags/facet_tags/topology</DataItem>\n"
         "      </Topology>\n"
         "      <Attribute Name=\"facet_tags\" AttributeType=\"Scalar\" Center=\"Cell\">\n"
         "        <DataItem Dimensions=\"" +
         faces + R"( 1" NumberType="Int" Format="HDF">)" + data +
         "/MeshTags/facet_tags/Values</DataItem>\n"
         "      </Attribute>\n"
         "    </Grid>\n"
         "  </Domain>\n"
         "</Xdmf>\n";
}

void writeXdmfData(const std::string& name, int fd, std::uint64_t room, const MeshSource& source,
                   const WriteOptions& options) {
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  const std::uint64_t faces = sideFaceTotal(source);
  const int dimension = source.dimension();
  const std::size_t faceNodes = source.nodesPerFace();
  refuseBeyondSizeLimit(room);
  hdf5::File file(name);
  reserveRoom(fd, room);
  {
    const hdf5::Group root = file.root();
    const hdf5::Group mesh = root.group("Mesh").group("mesh");
    const Dataset geometry = mesh.dataset("geometry", Type::Float64, nodes,
                                          static_cast<std::uint64_t>(dimension), Shape::Table);
    const Dataset topology =
        mesh.dataset("topology", Type::Int64, elements, source.nodesPerElement(), Shape::Table);
    const hdf5::Group tags = root.group("MeshTags").group("facet_tags");
    const Dataset faceTopology =
        tags.dataset("topology", Type::Int64, faces, faceNodes, Shape::Table);
    const Dataset values = tags.dataset("Values", Type::Int32, faces, 1, Shape::Table);
    const std::array<DatasetRows, 4> rows{{
        {&geometry,
         [&source, dimension](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
           readPositions(source, static_cast<GlobalNumber>(first) + 1, count,
                         [&out, dimension](std::span<const Point3> points) {
                           for (const Point3& point : points) {
                             out.littleEndian(point.x);
                             out.littleEndian(point.y);
                             if (dimension == 3) {
                               out.littleEndian(point.z);
                             }
                           }
                         });
         }},
        {&topology, vtuRecords(source, detail::VtuArray::Connectivity)},
        {&faceTopology,
         [&source, faceNodes](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
           forEachSideRun(source, first, count,
                          [&out, faceNodes](std::size_t /*side*/, std::span<const SideFace> run) {
                            for (const SideFace& face : run) {
                              for (std::size_t k = 0; k < faceNodes; ++k) {
                                out.littleEndian(static_cast<std::int64_t>(face.nodes.at(k) - 1));
                              }
                            }
                          });
         }},
        {&values,
         [&source](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
           // Sides are numbered from 1, as Gmsh's physical groups number them.
           forEachSideRun(source, first, count,
                          [&out](std::size_t side, std::span<const SideFace> run) {
                            for (std::size_t k = 0; k < run.size(); ++k) {
                              out.littleEndian(static_cast<std::int32_t>(side + 1));
                            }
                          });
         }},
    }};
    hdf5::writeRows(rows, options);
  }
  file.close();
}

std::uint64_t vtkhdfArrayBytes(const MeshSource& source) noexcept {
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  const std::uint64_t corners = source.nodesPerElement();
  // Points and node numbers; connectivity, offsets, types and element numbers.
  return nodes * (3 * 8 + 8) + elements * (corners * 8 + 8 + 1 + 8) + 8;
}

std::uint64_t xdmfDataBytes(const MeshSource& source) noexcept {
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  const auto dimension = static_cast<std::uint64_t>(source.dimension());
  return nodes * dimension * 8 + elements * source.nodesPerElement() * 8 +
         sideFaceTotal(source) * (source.nodesPerFace() * 8 + 4);
}

// Writes text to the file path, begun in files, and ends it.
void writeText(OutputFileSet& files, const std::string& path, std::string_view text) {
  const int fd = files.beginDescriptor(path);
  const bool temporary = files.isTemporary(path);
  FileDescriptorSink sink(fd, "xdmf", temporary ? Durability::Fsync : Durability::None);
  sink.write(text);
  sink.finish();
  files.end(path, temporary);
}

}  // namespace

std::string xdmfDataPath(const std::string& path) {
  return std::filesystem::path(path).replace_extension(".h5").string();
}

void writeVtkhdf(OutputFileSet& files, const std::string& path, const MeshSource& source,
                 const WriteOptions& options) {
  requireWithinLimits(Format::Vtkhdf, source);
  const int fd = files.beginDescriptor(path);
  const std::string content = contentPathOf(files, path, "vtkhdf");
  const std::uint64_t room = detail::vtkhdfSize(source, false).bytes;
  hdf5::onOwnThread([&] { writeVtkhdfFile(content, fd, room, source, options); });
  // HDF5 wrote through a descriptor of its own, closed; the set's syncs the same file.
  releaseRoom(fd);
  files.end(path, false);
}

void writeXdmf(OutputFileSet& files, const std::string& path, const MeshSource& source,
               const WriteOptions& options) {
  requireWithinLimits(Format::Xdmf, source);
  if (!source.hasSides()) {
    throw std::invalid_argument("xdmf: the mesh has no sides to tag");
  }
  const std::string data = xdmfDataPath(path);
  const int fd = files.beginDescriptor(data);
  const std::string content = contentPathOf(files, data, "xdmf");
  const std::uint64_t room = xdmfDataBytes(source) + structureBytes;
  hdf5::onOwnThread([&] { writeXdmfData(content, fd, room, source, options); });
  releaseRoom(fd);
  files.end(data, false);
  // Named as it will be called once in place, beside the XDMF file.
  writeText(files, path, xdmfText(source, std::filesystem::path(data).filename().string()));
}

void detail::refuseVtkhdfSink(BlockSink& /*sink*/, const MeshSource& /*source*/,
                              const WriteOptions& /*options*/) {
  throw std::invalid_argument(
      "vtkhdf: an HDF5 file is written to a file it can seek (writeFile), not to a stream");
}

void detail::refuseXdmfSink(BlockSink& /*sink*/, const MeshSource& /*source*/,
                            const WriteOptions& /*options*/) {
  throw std::invalid_argument(
      "xdmf: the XDMF file and its HDF5 data are written to files (writeFile), not to a stream");
}

FileSize detail::vtkhdfSize(const MeshSource& source, bool /*binary*/) {
  requireWithinLimits(Format::Vtkhdf, source);
  return {vtkhdfArrayBytes(source) + structureBytes, false};
}

std::vector<FileSize> detail::xdmfFileSizes(const std::string& path, const MeshSource& source) {
  requireWithinLimits(Format::Xdmf, source);
  const std::string data = std::filesystem::path(xdmfDataPath(path)).filename().string();
  return {{xdmfDataBytes(source) + structureBytes, false}, {xdmfText(source, data).size(), true}};
}

FileSize detail::xdmfSize(const MeshSource& source, bool /*binary*/) {
  // The text names the data file, whose name only the path tells: the longest a name can be.
  FileSize size = xdmfFileSizes("mesh.xdmf", source).front();
  // Named five times, each up to NAME_MAX bytes that escapes may make six times as long.
  constexpr std::uint64_t longestNames = std::uint64_t{5} * 255 * 6;
  size.bytes += xdmfText(source, "").size() + longestNames;
  return size;
}

}  // namespace rectmesh::io
