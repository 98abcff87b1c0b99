/*
 * Hands a size request to the chosen format's own size function.
 */
#include <rectmesh/io/file_size.hpp>

#include <stdexcept>
#include <string>

#include <rectmesh/io/mesh_source.hpp>

#include "writer_sizes.hpp"

namespace rectmesh::io {

FileSize fileSize(Format format, const MeshSource& source, const WriteOptions& options) {
  switch (format) {
    case Format::Vtu:
      return detail::vtuSize(source, options.binary);
    case Format::Vtk:
      return detail::legacyVtkSize(source, options.binary);
    case Format::Msh:
      return detail::gmshSize(source, options.binary);
    // This format and the two after it take no binary flag, so options.binary changes nothing for
    // them.
    case Format::Msh2:
      return detail::gmsh2Size(source);
    case Format::Inp:
      return detail::abaqusSize(source);
    case Format::Svg:
      return detail::svgSize(source);
  }
  // Reached by a value cast to Format that matches no case.
  throw std::invalid_argument("fileSize: unknown format " +
                              std::to_string(static_cast<int>(format)));
}

}  // namespace rectmesh::io
