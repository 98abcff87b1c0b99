#include <rectmesh/io/formats/vtkhdf_writer.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rectmesh/io/formats/hdf5_blocks.hpp>
#include <rectmesh/io/formats/hdf5_file.hpp>
#include <rectmesh/io/formats/vtu_arrays.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>

namespace rectmesh::io {

namespace {

using detail::ArrayPlace;
using hdf5::Dataset;
using hdf5::DatasetRows;
using hdf5::Extent;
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

// Rows of the arrays the VTU writer formats for its appended data: the same records, little-endian.
BlockPlan::Items vtuRecords(const MeshSource& source, detail::VtuArray array) {
  return [&source, array](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
    detail::formatVtuValues(source, array, true, first, count, out);
  };
}

// Makes the VTKHDF file under name (the file open at fd), on HDF5's thread: every group,
// attribute and count, and its arrays allocated and unwritten, whose extents it gives in the
// order writeVtkhdf writes them. room bounds the file's length.
std::array<Extent, 6> makeVtkhdfFile(const std::string& name, int fd, std::uint64_t room,
                                     const MeshSource& source) {
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  const std::uint64_t corners = source.nodesPerElement();
  hdf5::refuseBeyondSizeLimit(room);
  hdf5::File file(name);
  std::array<Extent, 6> extents;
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
    extents = {points.extent(), connectivity.extent(), offsets.extent(),
               types.extent(),  node.extent(),         element.extent()};
    hdf5::reserveStructure(fd, file.allocatedEnd(), extents);
  }
  file.close();
  hdf5::releaseRoom(fd);
  return extents;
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

// A Grid's Topology of count cells of type, perCell nodes each, read from the HDF5 dataset at
// dataset ("file.h5:/path").
std::string xdmfTopologyText(CellType type, const std::string& count, const std::string& perCell,
                             const std::string& dataset) {
  return "      <Topology TopologyType=\"" + std::string(xdmfTopology(type)) +
         "\" NumberOfElements=\"" + count + "\" NodesPerElement=\"" + perCell +
         "\">\n"
         "        <DataItem Dimensions=\"" +
         count + " " + perCell + R"(" NumberType="Int" Precision="8" Format="HDF">)" + dataset +
         "</DataItem>\n"
         "      </Topology>\n";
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
         "    <Grid Name=\"mesh\" GridType=\"Uniform\">\n" +
         xdmfTopologyText(cell.type, elements, corners, data + "/Mesh/mesh/topology") +
         "      <Geometry GeometryType=\"" + (cell.dimension == 3 ? "XYZ" : "XY") +
         "\">\n"
         "        <DataItem Dimensions=\"" +
         std::to_string(source.nodeCount()) + " " + dimension +
         R"(" NumberType="Float" Precision="8" Format="HDF">)" + data +
         "/Mesh/mesh/geometry</DataItem>\n"
         "      </Geometry>\n"
         "    </Grid>\n"
         "    <Grid Name=\"facet_tags\" GridType=\"Uniform\">\n"
         "      <xi:include xpointer=\"xpointer(/Xdmf/Domain/Grid/Geometry)\" "
         "/>\n" +
         xdmfTopologyText(cell.faceType, faces, faceNodes, data + "/MeshTags/facet_tags/topology") +
         "      <Attribute Name=\"facet_tags\" AttributeType=\"Scalar\" Center=\"Cell\">\n"
         "        <DataItem Dimensions=\"" +
         faces + R"( 1" NumberType="Int" Format="HDF">)" + data +
         "/MeshTags/facet_tags/Values</DataItem>\n"
         "      </Attribute>\n"
         "    </Grid>\n"
         "  </Domain>\n"
         "</Xdmf>\n";
}

// Makes the XDMF file's heavy data under name (the file open at fd), on HDF5's thread: its
// groups and arrays allocated and unwritten, whose extents it gives in the order writeXdmf
// writes them. room bounds the file's length.
std::array<Extent, 4> makeXdmfData(const std::string& name, int fd, std::uint64_t room,
                                   const MeshSource& source) {
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  const std::uint64_t faces = sideFaceTotal(source);
  hdf5::refuseBeyondSizeLimit(room);
  hdf5::File file(name);
  std::array<Extent, 4> extents;
  {
    const hdf5::Group root = file.root();
    const hdf5::Group mesh = root.group("Mesh").group("mesh");
    const Dataset geometry =
        mesh.dataset("geometry", Type::Float64, nodes,
                     static_cast<std::uint64_t>(source.dimension()), Shape::Table);
    const Dataset topology =
        mesh.dataset("topology", Type::Int64, elements, source.nodesPerElement(), Shape::Table);
    const hdf5::Group tags = root.group("MeshTags").group("facet_tags");
    const Dataset faceTopology =
        tags.dataset("topology", Type::Int64, faces, source.nodesPerFace(), Shape::Table);
    const Dataset values = tags.dataset("Values", Type::Int32, faces, 1, Shape::Table);
    extents = {geometry.extent(), topology.extent(), faceTopology.extent(), values.extent()};
    hdf5::reserveStructure(fd, file.allocatedEnd(), extents);
  }
  file.close();
  hdf5::releaseRoom(fd);
  return extents;
}

// The rows of the XDMF file's heavy data, in the order of makeXdmfData's extents.
std::array<DatasetRows, 4> xdmfRows(const MeshSource& source,
                                    const std::array<Extent, 4>& extents) {
  const int dimension = source.dimension();
  const std::size_t faceNodes = source.nodesPerFace();
  // A box's geometry is XYZ, the VTU's points' own records; a rectangle's is XY.
  BlockPlan::Items geometry =
      dimension == 3 ? vtuRecords(source, detail::VtuArray::Points)
                     : [&source](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                         readPositions(source, static_cast<GlobalNumber>(first) + 1, count,
                                       [&out](std::span<const Point3> points) {
                                         for (const Point3& point : points) {
                                           out.littleEndian(point.x);
                                           out.littleEndian(point.y);
                                         }
                                       });
                       };
  return {{
      {extents[0], std::move(geometry)},
      {extents[1], vtuRecords(source, detail::VtuArray::Connectivity)},
      {extents[2],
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
      {extents[3],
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

std::string detail::hdf5DataPath(Format format, const std::string& path) {
  return format == Format::Xdmf ? xdmfDataPath(path) : path;
}

detail::Hdf5Begun detail::beginHdf5File(Format format, OutputFileSet& files,
                                        const std::string& path, const MeshSource& source) {
  requireWithinLimits(format, source);
  const bool xdmf = format == Format::Xdmf;
  if (xdmf && !source.hasSides()) {
    throw std::invalid_argument("xdmf: the mesh has no sides to tag");
  }
  const std::string data = hdf5DataPath(format, path);
  const int fd = files.beginDescriptor(data);
  const std::string content = contentPathOf(files, data, formatName(format));
  Hdf5Begun begun{fd, {}};
  if (xdmf) {
    const std::uint64_t room = xdmfDataBytes(source) + structureBytes;
    hdf5::onOwnThread([&] {
      const std::array<Extent, 4> extents = makeXdmfData(content, fd, room, source);
      begun.places.assign(extents.begin(), extents.end());
    });
  } else {
    const std::uint64_t room = vtkhdfSize(source, false).bytes;
    hdf5::onOwnThread([&] {
      const std::array<Extent, 6> extents = makeVtkhdfFile(content, fd, room, source);
      begun.places.assign(extents.begin(), extents.end());
    });
  }
  return begun;
}

void detail::writeHdf5Arrays(Format format, const MeshSource& source,
                             std::span<const ArrayPlace> places, PlacedSink& sink,
                             const WriteOptions& options, FilePart part) {
  if (format == Format::Xdmf) {
    const std::array<Extent, 4> extents{places[0], places[1], places[2], places[3]};
    hdf5::writeRows(sink, xdmfRows(source, extents), options, part);
    return;
  }
  using Array = detail::VtuArray;
  const std::array<DatasetRows, 6> rows{{
      {places[0], vtuRecords(source, Array::Points)},
      {places[1], vtuRecords(source, Array::Connectivity)},
      {places[2],
       [corners = source.nodesPerElement()](std::uint64_t first, std::uint64_t count,
                                            BlockBuffer& out) {
         for (std::uint64_t k = first; k < first + count; ++k) {
           out.littleEndian(static_cast<std::int64_t>(k * corners));
         }
       }},
      {places[3], vtuRecords(source, Array::Types)},
      {places[4], vtuRecords(source, Array::Node)},
      {places[5], vtuRecords(source, Array::Element)},
  }};
  hdf5::writeRows(sink, rows, options, part);
}

void detail::endHdf5Files(Format format, OutputFileSet& files, const std::string& path,
                          const MeshSource& source) {
  const std::string data = hdf5DataPath(format, path);
  // Synced by whoever wrote its arrays, with all of it.
  files.end(data, true);
  if (format == Format::Xdmf) {
    // Named as it will be called once in place, beside the XDMF file.
    writeText(files, path, xdmfText(source, std::filesystem::path(data).filename().string()));
  }
}

namespace {

// An HDF5 file written whole by this process: HDF5 writes its structure through a descriptor of
// its own, closed; the arrays go through the set's, which the sink syncs with all of it.
void writeHdf5(Format format, OutputFileSet& files, const std::string& path,
               const MeshSource& source, const WriteOptions& options) {
  const detail::Hdf5Begun begun = detail::beginHdf5File(format, files, path, source);
  hdf5::DescriptorPlacedSink sink(begun.fd, format == Format::Xdmf ? "h5" : "vtkhdf");
  detail::writeHdf5Arrays(format, source, begun.places, sink, options, {});
  detail::endHdf5Files(format, files, path, source);
}

}  // namespace

void writeVtkhdf(OutputFileSet& files, const std::string& path, const MeshSource& source,
                 const WriteOptions& options) {
  writeHdf5(Format::Vtkhdf, files, path, source, options);
}

void writeXdmf(OutputFileSet& files, const std::string& path, const MeshSource& source,
               const WriteOptions& options) {
  writeHdf5(Format::Xdmf, files, path, source, options);
}

void detail::refuseVtkhdfSink(BlockSink& /*sink*/, const MeshSource& /*source*/,
                              const WriteOptions& /*options*/, FilePart /*part*/) {
  throw std::invalid_argument(
      "vtkhdf: an HDF5 file is written to a file it can seek (writeFile), not to a stream");
}

void detail::refuseXdmfSink(BlockSink& /*sink*/, const MeshSource& /*source*/,
                            const WriteOptions& /*options*/, FilePart /*part*/) {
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
