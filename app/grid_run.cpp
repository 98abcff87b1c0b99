#include "grid_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/files/piece_names.hpp>
#include <rectmesh/io/files/piece_set.hpp>
#include <rectmesh/io/formats/vtkhdf_writer.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/number_chars.hpp>
#include <rectmesh/io/pipeline/write_failure.hpp>
#include <rectmesh/io/write_file.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "atomic_output.hpp"
#include "descriptor_stream.hpp"
#include "grid_axes.hpp"
#include "output_space.hpp"
#include "progress_line.hpp"
#include "thread_budget.hpp"

namespace rectmesh::grid {

namespace {

// Below this many elements every format is written in well under a second: no progress line.
constexpr std::int64_t progressElements = 200'000;

// Allocates nothing, so that a run out of memory still says so.
void fail(std::string_view message) { std::cerr << "rectmesh-grid: " << message << std::endl; }

struct Figures {
  /// The rule's name, or a box's axis order.
  std::string_view rule;
  std::int64_t elements = 0;
  std::int64_t nodes = 0;
  std::int64_t bandwidth = 0;
  /// In decimal: beyond 64 bits for a box of 10^4 cells along each axis.
  std::string profile = "0";
  /// What each output took, a .pvtu with its pieces; nothing when unknown.
  std::vector<std::optional<io::FileSize>> sizes;
};

// value as the shortest decimal that reads back to it: what a user would have typed.
std::string shortest(double value) {
  std::array<char, io::MaxNumberChars> text{};
  return {text.data(), io::putShortest(text.data(), value)};
}

// One axis of the summary, "x: 4 cells over 0 .. 15, graded 2": the sizes are given y first and
// the box and grading x first, so each axis is shown with what it got from both.
std::string axisLine(char axis, std::int64_t cells, double lower, double upper, double grade) {
  std::string line = std::string(1, axis) + ": " + std::to_string(cells) +
                     (cells == 1 ? " cell over " : " cells over ") + shortest(lower) + " .. " +
                     shortest(upper);
  if (grade != 1.0) {
    line += ", graded " + shortest(grade);
  }
  return line + "\n";
}

// What the summary calls the cells of type after their count; nothing for the default cells of
// each dimension, whose summary has always been the count alone.
std::string_view cellWords(CellType type) {
  switch (type) {
    case CellType::Triangle:
      return " triangles";
    case CellType::Tetra:
      return " tetrahedra";
    case CellType::Quad9:
      return " nine-node quadrilaterals";
    case CellType::Hexahedron27:
      return " 27-node hexahedra";
    case CellType::Quad:
    case CellType::Hexahedron:
    case CellType::Line:
    case CellType::Line3:
      break;
  }
  return "";
}

std::string summary(const Figures& figures, const GridOptions& options) {
  std::string text =
      "elements: " + std::to_string(figures.elements) + std::string(cellWords(options.cellType)) +
      "\nnodes: " + std::to_string(figures.nodes) + "\n" +
      axisLine('x', options.columns, options.box.x0, options.box.x1, options.gradeX) +
      axisLine('y', options.rows, options.box.y0, options.box.y1, options.gradeY);
  if (options.hexahedra()) {
    text += axisLine('z', options.layers, options.depth.z0, options.depth.z1, options.depth.gradeZ);
  }
  text += "rule: " + std::string(figures.rule) +
          "\nbandwidth: " + std::to_string(figures.bandwidth) + "\nprofile: " + figures.profile +
          "\n";
  for (std::size_t k = 0; k < options.outputs.size(); ++k) {
    const OutputTarget& output = options.outputs[k];
    const std::optional<io::FileSize>& size = figures.sizes.at(k);
    const std::string bytes =
        size ? (size->exact ? "" : "at most ") + std::to_string(size->bytes) + " bytes" : "";
    text += "wrote: " + output.path;
    if (output.pieces > 0) {
      const std::vector<std::string> pieces = io::piecePaths(output.setFile(), output.pieces);
      text += pieces.size() == 1 ? " (piece " + pieces.front()
                                 : " (pieces " + pieces.front() + " .. " + pieces.back();
      text += size ? "; " + bytes + " in all)" : ")";
    } else if (output.format == io::Format::Xdmf) {
      text += " (with " + io::xdmfDataPath(output.path) + (size ? "; " + bytes + " in all)" : ")");
    } else if (size) {
      text += " (" + bytes + ")";
    }
    text += "\n";
  }
  return text;
}

// The summary goes to standard error when the mesh goes to standard output, by any name.
std::string summaryStream(bool onStandardError) {
  return onStandardError ? "standard error" : "standard output";
}

// Written once every file is in place, so that it names no file that is not; the errno of a
// failed write, 0 when the whole summary was written.
int writeSummary(const std::string& text, bool onStandardError) {
  DescriptorStreamBuffer buffer(onStandardError ? STDERR_FILENO : STDOUT_FILENO);
  std::ostream out(&buffer);
  out << text << std::flush;
  return buffer.error();
}

std::vector<RequestedOutput> requestedOutputs(const GridOptions& options) {
  std::vector<RequestedOutput> requests;
  requests.reserve(options.outputs.size());
  for (const OutputTarget& output : options.outputs) {
    // A .pvtu after its pieces: put in place last, it never names a piece that is not there.
    if (output.pieces > 0) {
      for (std::string& piece : io::piecePaths(output.setFile(), output.pieces)) {
        requests.push_back({std::move(piece), output.path, false});
      }
    }
    // An XDMF file after its heavy data, for the same reason.
    if (output.format == io::Format::Xdmf) {
      requests.push_back({io::xdmfDataPath(output.path), output.path, false});
    }
    requests.push_back({output.path, {}, output.pieces > 0});
  }
  return requests;
}

// Erases the progress line when its output is done or has failed, before any message.
class ShownProgress {
 public:
  ShownProgress(const ProgressLine& line, bool drawing) noexcept : drawn(line), shown(drawing) {}
  ShownProgress(const ShownProgress&) = delete;
  ShownProgress& operator=(const ShownProgress&) = delete;
  ShownProgress(ShownProgress&&) = delete;
  ShownProgress& operator=(ShownProgress&&) = delete;
  ~ShownProgress() {
    if (shown) {
      drawn.clear();
    }
  }

 private:
  const ProgressLine& drawn;
  bool shown;
};

// How messages and the progress line name output.
std::string messageName(const OutputTarget& output) {
  return output.path == "-" ? "standard output" : output.path;
}

// What the files of output take (a .pvtu's pieces, then itself), as writeOutputs writes them;
// nothing for those a writer will refuse.
template <std::size_t D>
std::vector<std::optional<io::FileSize>> sizesOf(const OutputTarget& output,
                                                 const io::MeshSource& source,
                                                 const StructuredMesh<D>& mesh, bool binary,
                                                 std::int64_t ghostLayers) {
  const std::size_t files = output.pieces > 0 ? static_cast<std::size_t>(output.pieces) + 1
                            : output.format == io::Format::Xdmf ? 2
                                                                : 1;
  try {
    if (output.format == io::Format::Xdmf) {
      const std::vector<io::FileSize> set = io::detail::xdmfFileSizes(output.path, source);
      return {set.begin(), set.end()};
    }
    if (output.pieces == 0) {
      io::WriteOptions options;
      options.binary = binary;
      return {io::fileSize(output.format, source, options)};
    }
    const std::vector<io::FileSize> set =
        io::pieceSetSizes(output.setFile(), mesh, output.pieces, binary, ghostLayers);
    return {set.begin(), set.end()};
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // The writer refuses it, and says why, when its turn comes.
    return std::vector<std::optional<io::FileSize>>(files);
  }
}

// What each output takes, refused before a byte is written when its file system has not room for
// it: the sizes of the outputs, a .pvtu with its pieces.
template <std::size_t D>
std::vector<std::optional<io::FileSize>> planSpace(const GridOptions& options,
                                                   const io::MeshSource& source,
                                                   const StructuredMesh<D>& mesh,
                                                   const AtomicOutputs& files) {
  const std::vector<OutputDestination> destinations = files.destinations();
  std::vector<PlannedFile> planned;
  std::vector<std::optional<io::FileSize>> sizes;
  for (const OutputTarget& output : options.outputs) {
    const std::string name = messageName(output);
    io::FileSize all;
    bool known = true;
    for (const std::optional<io::FileSize>& size :
         sizesOf(output, source, mesh, options.binary && io::hasBinaryForm(output.format),
                 options.ghostLayers)) {
      planned.push_back({destinations.at(planned.size()), name, size});
      known = known && size.has_value();
      all += size.value_or(io::FileSize{});
    }
    sizes.push_back(known ? std::optional(all) : std::nullopt);
  }
  requireFreeSpace(planned);
  return sizes;
}

// Runs a step of writing output name with the other processes: what failed there is told
// already, and what failed here is named by the file, as a run alone names it.
template <typename Step>
void sharedStep(const std::string& name, const Step& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const ToldElsewhere&) {
    throw;
  } catch (const io::FileError&) {
    throw;
  } catch (const OutputError&) {
    throw;
  } catch (const std::exception& error) {
    throw OutputError(name, "cannot write: " + io::writeFailure(error));
  }
}

template <std::size_t D>
StructuredMesh<D> meshOf(const GridOptions& options) {
  const std::array<std::int64_t, D> cells = options.cells<D>();
  // The mesh is its own description: no element, node or side is stored, whatever its size.
  return {options.order.value_or(narrowestAxisOrder<D>(cells)),
          gradedAxes<D>(cells, options.box, options.gradeX, options.gradeY, options.depth),
          options.cellType};
}

// Writes source to every output; a .pvtu set is cut from mesh, the grid or box source is of.
template <std::size_t D>
void writeOutputs(const GridOptions& options, const io::MeshSource& source,
                  const StructuredMesh<D>& mesh, AtomicOutputs& files, SharedWriting* shared) {
  const bool showProgress = shared == nullptr && !options.quiet && ::isatty(STDERR_FILENO) == 1 &&
                            source.elementCount() >= progressElements;
  ProgressLine progress(STDERR_FILENO);
  for (std::size_t k = 0; k < options.outputs.size(); ++k) {
    const OutputTarget& output = options.outputs[k];
    const std::string name = messageName(output);
    io::WriteOptions writeOptions = writeOptionsOf(options, k);
    if (showProgress) {
      writeOptions.progress = progress.forOutput(name);
    }
    const ShownProgress shown(progress, showProgress);
    if (output.pieces > 0 && shared != nullptr) {
      sharedStep(name, [&] { shared->writePieces(k, files, writeOptions); });
      continue;
    }
    if (output.pieces > 0) {
      io::writePieceSet(output.path, mesh, output.pieces, writeOptions, files, output.setFile(),
                        options.ghostLayers);
      continue;
    }
    // HDF5 opens its file by name: the temporary's, put in place with the others.
    if (io::writesNamedFiles(output.format) && shared != nullptr) {
      sharedStep(name, [&] {
        shared->writeHdf5(k, files, output.path, output.format, source, writeOptions);
      });
      continue;
    }
    if (io::writesNamedFiles(output.format)) {
      io::writeFile(output.path, output.format, source, writeOptions, files);
      continue;
    }
    const int fd = files.beginDescriptor(output.path);
    // A temporary is made durable by the sink as it goes; standard output, a device or a pipe
    // is written in place, where there is nothing to sync.
    const bool temporary = files.currentIsTemporary();
    if (shared != nullptr && temporary) {
      sharedStep(name, [&] {
        shared->write(k, files.contentPath(output.path), output.format, source, writeOptions);
      });
      files.end(true);
      continue;
    }
    io::FileDescriptorSink sink(fd, io::formatName(output.format),
                                temporary ? io::Durability::Fsync : io::Durability::None);
    try {
      io::writeMesh(sink, output.format, source, writeOptions);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      throw OutputError(name, "cannot write: " + io::writeFailure(error));
    }
    files.end(temporary);
  }
}

// The rectangle or the box, written to every output; its figures.
template <std::size_t D>
Figures writeStructured(const GridOptions& options, AtomicOutputs& files, SharedWriting* shared) {
  const StructuredMesh<D> mesh = meshOf<D>(options);
  Figures figures;
  figures.rule = axisOrderName(mesh.order());
  figures.elements = mesh.elementCount();
  figures.nodes = mesh.nodeCount();
  // Only the summary shows the figures.
  if (!options.quiet) {
    figures.bandwidth = mesh.bandwidth();
    figures.profile = mesh.profileDigits();
  }
  const io::StructuredSource<D> source(mesh);
  figures.sizes = planSpace(options, source, mesh, files);
  writeOutputs(options, source, mesh, files, shared);
  return figures;
}

int run(const GridOptions& options, SharedWriting* shared) {
  // Every output is checked before anything is written: a mistake in one is told at once.
  AtomicOutputs files(requestedOutputs(options));
  const Figures figures = withDimension(
      options, [&]<std::size_t D>() { return writeStructured<D>(options, files, shared); });
  files.commit();
  if (!options.quiet) {
    const bool onStandardError = files.writesStandardOutput();
    if (const int error = writeSummary(summary(figures, options), onStandardError); error != 0) {
      // A run whose summary is lost fails, and a failed run leaves every file as it was.
      const std::string state = files.rollBack();
      throw OutputError(summaryStream(onStandardError),
                        std::string("cannot write the summary: ") +
                            std::strerror(error) +  // NOLINT(concurrency-mt-unsafe)
                            "; " + state);
    }
  }
  files.finish();
  if (!options.quiet && options.outputs.empty()) {
    fail("no file written; give -o FILE");
  }
  return 0;
}

}  // namespace

io::WriteOptions writeOptionsOf(const GridOptions& options, std::size_t output) {
  const OutputTarget& target = options.outputs.at(output);
  io::WriteOptions writeOptions;
  writeOptions.binary = options.binary && io::hasBinaryForm(target.format);
  // A piece set's files are written side by side, each on its share of the threads.
  writeOptions.threads =
      options.threadsGiven
          ? options.threads
          : fileThreads(options.threads,
                        copyBound(target.format, writeOptions.binary, target.pieces > 0));
  return writeOptions;
}

void writeGridPiece(const GridOptions& options, std::size_t output, std::int64_t piece,
                    io::BlockSink& sink, const io::WriteOptions& writeOptions) {
  const OutputTarget& target = options.outputs.at(output);
  withDimension(options, [&]<std::size_t D>() {
    const StructuredMesh<D> mesh = meshOf<D>(options);
    const io::StructuredPartition<D> partition(options.cells<D>(), target.pieces);
    io::writeMesh(sink, io::Format::Vtu, io::setPiece(mesh, partition, piece, options.ghostLayers),
                  writeOptions);
  });
}

void withGridSource(const GridOptions& options,
                    const std::function<void(const io::MeshSource& source)>& use) {
  withDimension(options, [&]<std::size_t D>() {
    const StructuredMesh<D> mesh = meshOf<D>(options);
    use(io::StructuredSource<D>(mesh));
  });
}

int runGrid(const GridOptions& options, SharedWriting* shared) {
  try {
    return run(options, shared);
  } catch (const std::bad_alloc&) {
    // Built from pieces: a message put together in memory might find none left.
    std::cerr << "rectmesh-grid: not enough memory for a " << options.rows << " x "
              << options.columns;
    if (options.hexahedra()) {
      std::cerr << " x " << options.layers;
    }
    std::cerr << " mesh" << std::endl;
  } catch (const ToldElsewhere&) {
    // Another process has said what failed.
  } catch (const SameOutputError& error) {
    fail(error.what());
    return 2;
  } catch (const OutputError& error) {
    fail(error.what());
  } catch (const std::exception& error) {
    fail(error.what());
  }
  return 1;
}

}  // namespace rectmesh::grid
