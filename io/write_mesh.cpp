/*
 * Routes a mesh to the writer of the requested format. A MeshData goes straight to that writer's
 * stream overload, while a stored box is first wrapped in a source, given a sink, and then joins
 * the path for sources. The two switches name the same formats, so a new format needs a case in
 * both.
 */
#include <rectmesh/io/write_mesh.hpp>

#include <stdexcept>
#include <string>

#include <rectmesh/io/abaqus_writer.hpp>
#include <rectmesh/io/box_data_source.hpp>
#include <rectmesh/io/gmsh2_writer.hpp>
#include <rectmesh/io/gmsh_writer.hpp>
#include <rectmesh/io/legacy_vtk_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/svg_writer.hpp>
#include <rectmesh/io/vtu_writer.hpp>

namespace rectmesh::io {

void writeMesh(std::ostream& out, Format format, const MeshData& data,
               const WriteOptions& options) {
  switch (format) {
    case Format::Vtu:
      writeVtu(out, data, options);
      return;
    case Format::Vtk:
      writeLegacyVtk(out, data, options);
      return;
    case Format::Msh:
      writeGmsh(out, data, options);
      return;
    case Format::Msh2:
      writeGmsh2(out, data, options);
      return;
    case Format::Inp:
      writeAbaqus(out, data, options);
      return;
    case Format::Svg:
      writeSvg(out, data, options);
      return;
  }
  // Reached only by a value no case names, such as an integer cast to Format, since each case
  // returns. Without a default label, compilers can warn when an enumerator has no case.
  throw std::invalid_argument("writeMesh: unknown format " +
                              std::to_string(static_cast<int>(format)));
}

void writeMesh(std::ostream& out, Format format, const BoxMeshData& data,
               const WriteOptions& options) {
  // The source is built before the sink, so if it refuses the data, nothing has been written to
  // out.
  const BoxMeshDataSource source(data);
  StreamSink sink(out, formatName(format));
  writeMesh(sink, format, source, options);
}

void writeMesh(BlockSink& sink, Format format, const MeshSource& source,
               const WriteOptions& options) {
  switch (format) {
    case Format::Vtk:
      writeLegacyVtk(sink, source, options);
      return;
    case Format::Msh:
      writeGmsh(sink, source, options);
      return;
    case Format::Msh2:
      writeGmsh2(sink, source, options);
      return;
    case Format::Inp:
      writeAbaqus(sink, source, options);
      return;
    case Format::Svg:
      writeSvg(sink, source, options);
      return;
    case Format::Vtu:
      writeVtu(sink, source, options);
      return;
  }
  throw std::invalid_argument("writeMesh: unknown format " +
                              std::to_string(static_cast<int>(format)));
}

}  // namespace rectmesh::io
