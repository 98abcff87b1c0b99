/*
 * Writes a mesh as a set of .vtu pieces with the .pvtu that names them, or finds the sizes of
 * those files. The entry points that handle pieces build the partition from the mesh's cells and
 * the piece count and take each source from setPiece, so a piece is cut alike whether it is
 * written in a set, written alone or only measured. Content goes through an OutputFileSet: a file
 * is begun, filled through a sink on its descriptor, then ended. Committing the set is left to the
 * caller.
 */
#include <rectmesh/io/files/piece_set.hpp>
#include <rectmesh/io/write_file.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/files/piece_names.hpp>
#include <rectmesh/io/formats/pvtu_text.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/pipeline/parallel_tasks.hpp>
#include <rectmesh/io/pipeline/write_failure.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

namespace {

// The cells along each axis of mesh.
template <std::size_t D>
std::array<std::int64_t, D> cellsOf(const StructuredMesh<D>& mesh) noexcept {
  std::array<std::int64_t, D> cells{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    cells.at(axis) = mesh.cells(axis);
  }
  return cells;
}

// Each piece's writer reports on its own thread: the set's progress is their sum, told from
// whichever thread moves it, one at a time.
class SetProgress {
 public:
  // Keeps a reference to whole, which must outlive this object.
  SetProgress(const io::Progress& whole, std::size_t pieces) : set(whole), done(pieces, 0) {}

  [[nodiscard]] io::Progress forPiece(std::size_t piece) {
    // Without a callback the pieces get an empty one too, so no reports reach the mutex.
    if (!set) {
      return {};
    }
    // The returned function holds this, so the object must stay in place until the piece's writer
    // is done.
    return [this, piece](std::uint64_t pieceDone, std::uint64_t pieceTotal) {
      // Pieces are near the same size: each counts alike, in thousandths of itself.
      const std::uint64_t thousandths = pieceTotal == 0 ? 1000 : pieceDone * 1000 / pieceTotal;
      // Held through the call to set as well, so totals arrive in the order they were summed. The
      // callback must not report into this object again, as the mutex is not recursive.
      const std::lock_guard lock(mutex);
      // Replaces the piece's last share with its new one. With 3 pieces, one going from 50 to 100
      // of 200 bytes moves from 250 to 500, adding 250 of 3000 in all. Should a share fall, the
      // unsigned difference wraps and the sum still comes out right.
      sum += thousandths - done[piece];
      done[piece] = thousandths;
      set(sum, 1000 * done.size());
    };
  }

 private:
  const io::Progress& set;
  std::mutex mutex;
  std::vector<std::uint64_t> done;  // guarded by mutex
  std::uint64_t sum = 0;            // guarded by mutex
};

// The set at path, its pieces named after setFile(), each with ghostLayers.
struct OutputTarget {
  // The strings are references: a target must not outlive the arguments it was built from.
  const std::string& path;
  std::int64_t pieces;
  const std::string& file;
  std::int64_t ghostLayers;

  // The .pvtu is written at path, but its pieces follow this name: with path tmp/x.pvtu and file
  // out/m.pvtu they are out/m_0.vtu, out/m_1.vtu and so on.
  [[nodiscard]] const std::string& setFile() const noexcept { return file.empty() ? path : file; }
};

// What a task needs to write one file, gathered beforehand so that it need not ask the file set.
struct Piece {
  std::string path;
  int fd = -1;
  bool temporary = false;
};

// The .pvtu naming output's pieces.
std::string pvtuOf(const OutputTarget& output) {
  return pieceSetText(output.setFile(), output.pieces, output.ghostLayers);
}

// Writes source, the piece at path, to fd (a temporary with temporary).
void writePiece(const std::string& path, int fd, bool temporary, const MeshSource& source,
                const io::WriteOptions& options) {
  // Only a temporary is synced: it will replace a file by a rename, while a device or a pipe takes
  // the content directly.
  io::FileDescriptorSink sink(fd, "vtu", temporary ? io::Durability::Fsync : io::Durability::None);
  try {
    io::writeVtu(sink, source, options);
  } catch (const std::bad_alloc&) {
    // Running out of memory is no fault of the file, so it passes on without the path.
    throw;
  } catch (const std::exception& error) {
    throwWriteFailure(path, error);
  }
}

// Writes text, the .pvtu at path, through files.
void writePvtu(const std::string& path, const std::string& text, OutputFileSet& files) {
  const int fd = files.beginDescriptor(path);
  const bool temporary = files.isTemporary(path);
  io::FileDescriptorSink sink(fd, "pvtu", temporary ? io::Durability::Fsync : io::Durability::None);
  try {
    sink.write(text);
    sink.finish();
  } catch (const std::exception& error) {
    throwWriteFailure(path, error);
  }
  // Passing temporary as writerSynced tells the set that the sink has synced, so
  // AtomicFileSet::end skips a second fsync.
  files.end(path, temporary);
}

void requireGhostLayers(const char* owner, std::int64_t ghostLayers) {
  // Zero is valid and means no ghosts; owner puts the called function's name in the message.
  if (ghostLayers < 0) {
    throw std::invalid_argument(std::string(owner) + ": " + std::to_string(ghostLayers) +
                                " ghost layers are below 0");
  }
}

// What each piece (pieceOf(k) piece k as a source) takes, then the .pvtu.
template <typename PieceOf>
std::vector<io::FileSize> sizesOf(const OutputTarget& output, bool binary, const PieceOf& pieceOf) {
  std::vector<io::FileSize> sizes;
  io::WriteOptions options;
  options.binary = binary;
  for (std::int64_t piece = 0; piece < output.pieces; ++piece) {
    sizes.push_back(io::fileSize(io::Format::Vtu, pieceOf(piece), options));
  }
  // The .pvtu's text is built in full to measure it, so the result has one entry more than there
  // are pieces.
  sizes.push_back({pvtuOf(output).size(), true});
  return sizes;
}

// The set of pieces of a grid or a box: pieceOf(k) is piece k as a source.
template <typename PieceOf>
void writePieces(const OutputTarget& output, OutputFileSet& files, const io::WriteOptions& options,
                 const PieceOf& pieceOf) {
  const std::vector<std::string> paths = piecePaths(output.setFile(), output.pieces);
  const std::size_t count = paths.size();
  // One piece per thread at most, and never more pieces than exist; 0 threads counts as 1.
  const std::size_t atOnce = std::min<std::size_t>(std::max(1U, options.threads), count);
  io::WriteOptions pieceOptions;
  pieceOptions.binary = options.binary;
  // Threads left over are shared out, rounded down: 8 threads for 3 pieces give each 2, while 2
  // threads for 5 pieces give each 1, in waves of 2, 2 and 1.
  pieceOptions.threads = std::max(1U, options.threads / static_cast<unsigned>(atOnce));
  SetProgress progress(options.progress, count);

  // Going in waves keeps at most atOnce piece descriptors open at a time, however many pieces
  // there are.
  for (std::size_t first = 0; first < count; first += atOnce) {
    std::vector<Piece> wave;
    for (std::size_t k = first; k < std::min(count, first + atOnce); ++k) {
      Piece& piece = wave.emplace_back();
      piece.path = paths[k];
      // Files are begun here and ended after the tasks, all on the calling thread, so the tasks
      // never touch the shared file set.
      piece.fd = files.beginDescriptor(piece.path);
      piece.temporary = files.isTemporary(piece.path);
    }
    io::runTasks(wave.size(), static_cast<unsigned>(wave.size()), [&](std::size_t k) {
      const Piece& piece = wave[k];
      // Runs on several threads at once, so pieceOf must be callable concurrently. Index k is
      // within the wave; first + k is the piece's number in the set.
      const auto source = pieceOf(static_cast<std::int64_t>(first + k));
      io::WriteOptions own = pieceOptions;
      own.progress = progress.forPiece(first + k);
      writePiece(piece.path, piece.fd, piece.temporary, source, own);
    });
    // Reached only once runTasks has returned, when no writer uses these descriptors any more.
    for (const Piece& piece : wave) {
      files.end(piece.path, piece.temporary);
    }
  }

  // Comes last, after each piece it names has been ended.
  writePvtu(output.path, pvtuOf(output), files);
}

}  // namespace

template <std::size_t D>
StructuredPiece<D> setPiece(const StructuredMesh<D>& mesh, const StructuredPartition<D>& partition,
                            std::int64_t piece, std::int64_t ghostLayers) {
  requireGhostLayers("setPiece", ghostLayers);
  // Giving no block of owned cells is what leaves the piece without ghost marks.
  if (ghostLayers == 0) {
    return {mesh, partition.block(piece)};
  }
  // The grown block is what gets written; the second block tells which of its cells the piece
  // owns, the rest being ghosts.
  return {mesh, partition.ghostedBlock(piece, ghostLayers), partition.block(piece)};
}

std::string pieceSetText(const std::string& setFile, std::int64_t pieces,
                         std::int64_t ghostLayers) {
  // A negative count becomes 0, as the cast would otherwise turn it into a huge size to reserve.
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(pieces, 0));
  std::vector<std::string> sources;
  sources.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Bare file names without a folder, so the .pvtu refers to pieces beside it.
    sources.push_back(pieceSource(setFile, static_cast<std::int64_t>(k)));
  }
  return io::pvtuText(sources, ghostLayers);
}

template <std::size_t D>
void writePieceSet(const std::string& path, const StructuredMesh<D>& mesh, std::int64_t pieces,
                   const WriteOptions& options, OutputFileSet& files, const std::string& setFile,
                   std::int64_t ghostLayers) {
  // Checked before any file is begun; otherwise setPiece would first throw inside the tasks.
  requireGhostLayers("writePieceSet", ghostLayers);
  const OutputTarget output{path, pieces, setFile, ghostLayers};
  const StructuredPartition<D> partition(cellsOf(mesh), output.pieces);
  writePieces(output, files, options,
              [&](std::int64_t piece) { return setPiece(mesh, partition, piece, ghostLayers); });
}

template <std::size_t D>
void writeSetPiece(const std::string& path, const StructuredMesh<D>& mesh, std::int64_t pieces,
                   std::int64_t piece, std::int64_t ghostLayers, const WriteOptions& options,
                   OutputFileSet& files, const std::string& setFile) {
  requireGhostLayers("writeSetPiece", ghostLayers);
  const OutputTarget output{path, pieces, setFile, ghostLayers};
  // The whole partition is built even for one piece, so separate processes given the same mesh and
  // count agree on the blocks.
  const StructuredPartition<D> partition(cellsOf(mesh), output.pieces);
  const StructuredPiece<D> source = setPiece(mesh, partition, piece, ghostLayers);
  // Source and path are both settled before the file is begun, and at() throws for an index
  // outside the set, so a bad piece number creates nothing.
  const std::string piecePath =
      piecePaths(output.setFile(), output.pieces).at(static_cast<std::size_t>(piece));
  const int fd = files.beginDescriptor(piecePath);
  const bool temporary = files.isTemporary(piecePath);
  writePiece(piecePath, fd, temporary, source, options);
  files.end(piecePath, temporary);
}

void writeSetPvtu(const std::string& path, std::int64_t pieces, std::int64_t ghostLayers,
                  OutputFileSet& files, const std::string& setFile) {
  const OutputTarget output{path, pieces, setFile, ghostLayers};
  writePvtu(output.path, pvtuOf(output), files);
}

template <std::size_t D>
std::vector<FileSize> pieceSetSizes(const std::string& path, const StructuredMesh<D>& mesh,
                                    std::int64_t pieces, bool binary, std::int64_t ghostLayers) {
  requireGhostLayers("pieceSetSizes", ghostLayers);
  // Passing path as file equals leaving it empty: pieces are named after path.
  const OutputTarget output{path, pieces, path, ghostLayers};
  const StructuredPartition<D> partition(cellsOf(mesh), output.pieces);
  return sizesOf(output, binary,
                 [&](std::int64_t piece) { return setPiece(mesh, partition, piece, ghostLayers); });
}

// The templates are defined in this source file, so other sources can link only the instantiations
// listed here, for 2 and 3 axes.
template StructuredPiece<2> setPiece<2>(const StructuredMesh<2>&, const StructuredPartition<2>&,
                                        std::int64_t, std::int64_t);
template StructuredPiece<3> setPiece<3>(const StructuredMesh<3>&, const StructuredPartition<3>&,
                                        std::int64_t, std::int64_t);
template void writePieceSet<2>(const std::string&, const StructuredMesh<2>&, std::int64_t,
                               const WriteOptions&, OutputFileSet&, const std::string&,
                               std::int64_t);
template void writePieceSet<3>(const std::string&, const StructuredMesh<3>&, std::int64_t,
                               const WriteOptions&, OutputFileSet&, const std::string&,
                               std::int64_t);
template void writeSetPiece<2>(const std::string&, const StructuredMesh<2>&, std::int64_t,
                               std::int64_t, std::int64_t, const WriteOptions&, OutputFileSet&,
                               const std::string&);
template void writeSetPiece<3>(const std::string&, const StructuredMesh<3>&, std::int64_t,
                               std::int64_t, std::int64_t, const WriteOptions&, OutputFileSet&,
                               const std::string&);
template std::vector<FileSize> pieceSetSizes<2>(const std::string&, const StructuredMesh<2>&,
                                                std::int64_t, bool, std::int64_t);
template std::vector<FileSize> pieceSetSizes<3>(const std::string&, const StructuredMesh<3>&,
                                                std::int64_t, bool, std::int64_t);

}  // namespace rectmesh::io
