#pragma once

// Internal to the library (not installed): the HDF5 formats' writers, each of a file it opens by
// name.

#include <span>
#include <string>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/formats/array_places.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes source as a VTKHDF 1.0 unstructured grid at path, begun in files and ended there: the
/// group /VTKHDF (Version 1 0, Type "UnstructuredGrid") with NumberOfPoints, NumberOfCells and
/// NumberOfConnectivityIds, Points (Float64, N x 3), Connectivity and Offsets (Int64, from 0),
/// Types (UInt8) and the node and element numbers as PointData/node and CellData/element (Int64):
/// one piece, what VTK's HDF reader gives as its XML reader gives our VTU. Throws
/// std::length_error for a mesh beyond its limits, std::invalid_argument for a set that gives no
/// name to write under, and HDF5's failures (hdf5::fail).
void writeVtkhdf(OutputFileSet& files, const std::string& path, const MeshSource& source,
                 const WriteOptions& options);

/// Writes source as XDMF 3 at path with its heavy data in the HDF5 file xdmfDataPath(path), both
/// begun in files and ended there, the HDF5 file first: the grid "mesh" (the cells' topology,
/// 0-based, and the nodes' geometry, XY or XYZ) and the grid "facet_tags", the sides' faces
/// (edges in 2-D) with their sides' numbers (bottom 1, right 2, top 3, left 4, back 5, front 6),
/// as dolfinx reads them. Throws as writeVtkhdf does, and std::invalid_argument for a source
/// without sides.
void writeXdmf(OutputFileSet& files, const std::string& path, const MeshSource& source,
               const WriteOptions& options);

/// The heavy data file of the XDMF file at path: path with the extension .h5.
[[nodiscard]] std::string xdmfDataPath(const std::string& path);

namespace detail {

/// The file an HDF5 format writes its arrays into: vtkhdf's at path, xdmf's beside it.
[[nodiscard]] std::string hdf5DataPath(Format format, const std::string& path);

/// An HDF5 file begun: its descriptor in the set, and where its arrays lie, in the order they
/// are written.
struct Hdf5Begun {
  int fd = -1;
  std::vector<ArrayPlace> places;
};

/// The three steps of writeVtkhdf and writeXdmf (format), for files whose arrays several
/// processes write together. First the HDF5 file begun in files and made by HDF5, its arrays
/// allocated and unwritten (throws as the writers do, before a byte of an array is written).
[[nodiscard]] Hdf5Begun beginHdf5File(Format format, OutputFileSet& files, const std::string& path,
                                      const MeshSource& source);
/// Then part of the arrays' rows written to sink, each array's from its place, sink finished
/// (synced); the parts one after another are the whole arrays.
void writeHdf5Arrays(Format format, const MeshSource& source, std::span<const ArrayPlace> places,
                     PlacedSink& sink, const WriteOptions& options, FilePart part);
/// Last the files ended in files: the HDF5 file, synced by its arrays' writers, and the XDMF
/// text beside it.
void endHdf5Files(Format format, OutputFileSet& files, const std::string& path,
                  const MeshSource& source);

/// The sink writers of the HDF5 formats: refuse with std::invalid_argument.
void refuseVtkhdfSink(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
                      FilePart part);
void refuseXdmfSink(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
                    FilePart part);

/// Upper bounds of the files' bytes: the arrays' and at most as much again as HDF5's own
/// structures take (FileSize::exact false).
[[nodiscard]] FileSize vtkhdfSize(const MeshSource& source, bool binary);
/// The HDF5 file's and the XDMF text's, in the order written; xdmfSize is their sum.
[[nodiscard]] std::vector<FileSize> xdmfFileSizes(const std::string& path,
                                                  const MeshSource& source);
[[nodiscard]] FileSize xdmfSize(const MeshSource& source, bool binary);

}  // namespace detail

}  // namespace rectmesh::io
