#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

#include "grid_options.hpp"

namespace rectmesh::grid {

/// A failure that another process of the run has already told the user of: the run fails with
/// exit status 1 and no message of its own.
class ToldElsewhere : public std::runtime_error {
 public:
  ToldElsewhere() : std::runtime_error("told by another process") {}
};

/// Writes a streamed output's file (a whole file in one format, not a set) into its temporary
/// together with other processes, each its part, as the ranks of an MPI run do. Throws when the
/// file could not be written whole: what this process met, or ToldElsewhere.
class SharedWriting {
 public:
  SharedWriting() = default;
  SharedWriting(const SharedWriting&) = delete;
  SharedWriting& operator=(const SharedWriting&) = delete;
  SharedWriting(SharedWriting&&) = delete;
  SharedWriting& operator=(SharedWriting&&) = delete;
  virtual ~SharedWriting() = default;

  /// Writes output number `output` of the options' outputs, in format, to the file temporary
  /// (created and empty), synced when it returns.
  virtual void write(std::size_t output, const std::string& temporary, io::Format format,
                     const io::MeshSource& source, const io::WriteOptions& options) = 0;

  /// Writes output number `output`, whose format's files HDF5 makes (io::writesNamedFiles), at
  /// path: begun and ended in files, their arrays written together.
  virtual void writeHdf5(std::size_t output, io::OutputFileSet& files, const std::string& path,
                         io::Format format, const io::MeshSource& source,
                         const io::WriteOptions& options) = 0;

  /// Writes output number `output`, a .pvtu set, its pieces shared among the processes and
  /// each written whole by one, begun and ended in files with the .pvtu after them.
  virtual void writePieces(std::size_t output, io::OutputFileSet& files,
                           const io::WriteOptions& options) = 0;
};

/// Checks every output, builds and numbers the mesh the options describe, writes every output,
/// puts the files in place and then writes the summary. Returns the exit status: 0; 2 when two
/// outputs are one file; or 1 after a message on standard error naming what failed, with every
/// file as it was (out of memory and a summary that cannot be written included). With shared,
/// every streamed output written to a temporary is written through it.
[[nodiscard]] int runGrid(const GridOptions& options, SharedWriting* shared = nullptr);

/// Calls use with the source of the mesh the options describe, as runGrid writes it.
void withGridSource(const GridOptions& options,
                    const std::function<void(const io::MeshSource& source)>& use);

/// Writes piece `piece` of output number `output` of the options, a .pvtu set, to sink: the
/// bytes runGrid writes for it, each piece with the options' ghost layers.
void writeGridPiece(const GridOptions& options, std::size_t output, std::int64_t piece,
                    io::BlockSink& sink, const io::WriteOptions& writeOptions);

/// How runGrid writes output number `output` of the options (binary or not, threads).
[[nodiscard]] io::WriteOptions writeOptionsOf(const GridOptions& options, std::size_t output);

}  // namespace rectmesh::grid
