// The program on MPI: every rank builds the mesh from the command line (nothing of it is sent),
// rank 0 runs the program as it runs alone, and each streamed file it writes to a temporary is
// written by every rank together: rank r formats part r of the file's blocks (on its threads),
// counts its bytes, and writes them with MPI-IO at the offset an exclusive scan of the counts
// gives it. Rank 0 puts the files in place once every rank has said its part is written.

// MPI's C interface: the MPI::MPI_CXX target leaves out the withdrawn C++ bindings.
#include <mpi.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/files/piece_names.hpp>
#include <rectmesh/io/files/piece_set.hpp>
#include <rectmesh/io/formats/array_places.hpp>
#include <rectmesh/io/formats/vtkhdf_writer.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/pipeline/write_failure.hpp>
#include <rectmesh/io/write_mesh.hpp>

#include "grid_ranks.hpp"
#include "grid_run.hpp"

namespace rectmesh::grid {

namespace {

// MPI's words for status.
std::string mpiText(int status) {
  std::array<char, MPI_MAX_ERROR_STRING> text{};
  int length = 0;
  if (MPI_Error_string(status, text.data(), &length) != MPI_SUCCESS) {
    return "MPI error " + std::to_string(status);
  }
  return {text.data(), static_cast<std::size_t>(length)};
}

// Collective calls that fail leave the run in no state to go on: MPI_Abort ends every rank
// (and the launcher's signal to rank 0 removes its temporaries).
void require(int status, const char* call) {
  if (status != MPI_SUCCESS) {
    std::cerr << "rectmesh-grid: " << call << " failed: " << mpiText(status) << std::endl;
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
}

// Counts the bytes of a part, writing none.
class CountingSink final : public io::BlockSink {
 public:
  void write(std::span<const char> block) override { bytes += block.size(); }
  void finish() override {}
  std::uint64_t bytes = 0;
};

// Writes a part of a file from its offset in an MPI file, as FileDescriptorSink writes a whole.
class MpiFileSink final : public io::detail::PlacedSink {
 public:
  MpiFileSink(MPI_File file, std::uint64_t offset, std::string_view kind)
      : handle(file), start(offset), fileKind(kind) {}

  void moveTo(std::uint64_t offset) override {
    start = offset;
    written = 0;
  }

  void write(std::span<const char> block) override {
    while (!block.empty()) {
      const std::size_t count = std::min<std::size_t>(block.size(), std::size_t{1} << 30);
      MPI_Status status;
      const std::uint64_t at = start + written;
      const int result = MPI_File_write_at(handle, static_cast<MPI_Offset>(at), block.data(),
                                           static_cast<int>(count), MPI_BYTE, &status);
      if (result != MPI_SUCCESS) {
        fail(mpiText(result));
      }
      // Open MPI's own MPI-IO returns success for a write the system refused (a full disk, a
      // file size limit), with fewer bytes in the status: those are what count.
      int took = 0;
      if (MPI_Get_count(&status, MPI_BYTE, &took) != MPI_SUCCESS || took < 0) {
        fail("MPI-IO cannot tell what it wrote");
      }
      if (took == 0) {
        fail("the file system took no more bytes (a full disk or a file size limit)");
      }
      written += static_cast<std::size_t>(took);
      block = block.subspan(static_cast<std::size_t>(took));
    }
  }

  void finish() override {}

 private:
  [[noreturn]] void fail(const std::string& reason) const {
    throw std::runtime_error("writing the " + fileKind + " file failed after " +
                             std::to_string(start + written) + " bytes: " + reason);
  }

  MPI_File handle;
  std::uint64_t start;
  std::uint64_t written = 0;
  std::string fileKind;
};

// The first rank whose failed is true, or size when none is.
int firstFailing(bool failed, int rank, int size) {
  int first = failed ? rank : size;
  require(MPI_Allreduce(MPI_IN_PLACE, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD),
          "MPI_Allreduce");
  return first;
}

// Throws this rank's failure when it is the first that failed (rank first), ToldElsewhere when
// another rank failed first; returns when none did (first is size).
void throwFirstFailure(const std::exception_ptr& failure, int first, int rank, int size) {
  if (first == rank) {
    std::rethrow_exception(failure);
  }
  if (first != size) {
    throw ToldElsewhere();
  }
}

// This rank's part of a file written by size ranks.
io::FilePart partOf(int rank, int size) {
  return {static_cast<std::uint64_t>(rank), static_cast<std::uint64_t>(size)};
}

// Opens the file at temporary on every rank and runs write (unless this rank has already
// failed), then syncs and closes it; throws what this rank met when it is the first that
// failed, ToldElsewhere when another rank failed first.
void settleTogether(const std::string& temporary, std::exception_ptr failure, int rank, int size,
                    const std::function<void(MPI_File)>& write) {
  MPI_File file = MPI_FILE_NULL;
  const int opened =
      MPI_File_open(MPI_COMM_WORLD, temporary.c_str(), MPI_MODE_WRONLY, MPI_INFO_NULL, &file);
  if (opened != MPI_SUCCESS && !failure) {
    failure = std::make_exception_ptr(std::runtime_error("cannot open it: " + mpiText(opened)));
  }
  if (!failure) {
    try {
      write(file);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  int first = firstFailing(static_cast<bool>(failure), rank, size);
  if (opened == MPI_SUCCESS) {
    // Synced only when whole: a failed file is removed anyway.
    if (first == size) {
      if (const int synced = MPI_File_sync(file); synced != MPI_SUCCESS) {
        failure =
            std::make_exception_ptr(std::runtime_error("syncing it failed: " + mpiText(synced)));
      }
    }
    if (const int closed = MPI_File_close(&file); closed != MPI_SUCCESS && !failure) {
      failure =
          std::make_exception_ptr(std::runtime_error("closing it failed: " + mpiText(closed)));
    }
    if (first == size) {
      first = firstFailing(static_cast<bool>(failure), rank, size);
    }
  }
  throwFirstFailure(failure, first, rank, size);
}

// Every rank's part of a streamed file at temporary: its bytes counted, its offset the sum of
// the lower ranks', written there.
void writeTogether(const std::string& temporary, io::Format format, const io::MeshSource& source,
                   const io::WriteOptions& options, int rank, int size) {
  const io::FilePart part = partOf(rank, size);
  std::exception_ptr failure;
  std::uint64_t bytes = 0;
  try {
    CountingSink counter;
    io::writeMesh(counter, format, source, options, part);
    bytes = counter.bytes;
  } catch (...) {
    failure = std::current_exception();
  }
  std::uint64_t offset = 0;
  require(MPI_Exscan(&bytes, &offset, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD), "MPI_Exscan");
  // MPI_Exscan leaves rank 0's result undefined.
  offset = rank == 0 ? 0 : offset;
  settleTogether(temporary, failure, rank, size, [&](MPI_File file) {
    MpiFileSink sink(file, offset, io::formatName(format));
    io::writeMesh(sink, format, source, options, part);
  });
}

// Every rank's part of the arrays of an HDF5 file at temporary, which HDF5 has made on rank 0.
void writeArraysTogether(const std::string& temporary, io::Format format,
                         const io::MeshSource& source,
                         std::span<const io::detail::ArrayPlace> places,
                         const io::WriteOptions& options, int rank, int size) {
  const io::FilePart part = partOf(rank, size);
  settleTogether(temporary, nullptr, rank, size, [&](MPI_File file) {
    MpiFileSink sink(file, 0, io::formatName(format));
    io::detail::writeHdf5Arrays(format, source, places, sink, options, part);
  });
}

// Every rank's pieces of output number `output`, a .pvtu set: piece k by rank k % size, whole,
// into its temporary (temporaries[k]), through rank 0's own descriptors (descriptors) or opened
// by name; throws as settleTogether.
void writePiecesTogether(const GridOptions& options, std::size_t output,
                         const std::vector<std::string>& temporaries,
                         const std::vector<int>* descriptors, const io::WriteOptions& writeOptions,
                         int rank, int size) {
  const std::vector<std::string> paths =
      io::piecePaths(options.outputs.at(output).setFile(), options.outputs.at(output).pieces);
  std::exception_ptr failure;
  for (auto piece = static_cast<std::size_t>(rank); piece < temporaries.size() && !failure;
       piece += static_cast<std::size_t>(size)) {
    try {
      const int fd = descriptors != nullptr
                         ? descriptors->at(piece)
                         : ::open(temporaries[piece].c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open its temporary");
      }
      try {
        io::FileDescriptorSink sink(fd, "vtu", io::Durability::Fsync);
        writeGridPiece(options, output, static_cast<std::int64_t>(piece), sink, writeOptions);
      } catch (...) {
        if (descriptors == nullptr) {
          static_cast<void>(::close(fd));
        }
        throw;
      }
      if (descriptors == nullptr && ::close(fd) != 0) {
        throw std::system_error(errno, std::generic_category(), "closing it failed");
      }
    } catch (const std::bad_alloc&) {
      failure = std::current_exception();
    } catch (const std::exception& error) {
      // Named by the piece, as a run alone names it.
      failure = std::make_exception_ptr(
          io::FileError(paths.at(piece), "cannot write: " + io::writeFailure(error)));
    }
  }
  const int first = firstFailing(static_cast<bool>(failure), rank, size);
  throwFirstFailure(failure, first, rank, size);
}

// What rank 0 tells the others: write output number `output`, of kind, to the temporaries whose
// names follow (count of them, nameBytes in all, each ended by a null), or stop with status.
enum class Kind : std::int64_t { Stop, Streamed, Hdf5, Pieces };

struct Order {
  Kind kind = Kind::Stop;
  std::int64_t output = -1;
  std::int64_t status = 0;
  std::int64_t nameBytes = 0;
  // The places of an HDF5 file's arrays that follow the names.
  std::int64_t places = 0;
};

void broadcast(Order& order) {
  require(MPI_Bcast(&order, sizeof(Order), MPI_BYTE, 0, MPI_COMM_WORLD), "MPI_Bcast");
}

void broadcastText(std::string& text) {
  require(MPI_Bcast(text.data(), static_cast<int>(text.size()), MPI_CHAR, 0, MPI_COMM_WORLD),
          "MPI_Bcast");
}

void broadcastPlaces(std::vector<io::detail::ArrayPlace>& places) {
  static_assert(sizeof(io::detail::ArrayPlace) == 3 * sizeof(std::uint64_t));
  require(MPI_Bcast(places.data(), static_cast<int>(places.size() * 3), MPI_UINT64_T, 0,
                    MPI_COMM_WORLD),
          "MPI_Bcast");
}

// names, each ended by a null.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += name;
    text += '\0';
  }
  return text;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> names;
  std::size_t from = 0;
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', from)) {
    names.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return names;
}

// Tells every other rank what to write next, with the temporaries' names and places.
void tell(Kind kind, std::size_t output, const std::vector<std::string>& names,
          std::vector<io::detail::ArrayPlace> places = {}) {
  std::string text = joined(names);
  Order order{kind, static_cast<std::int64_t>(output), 0, static_cast<std::int64_t>(text.size()),
              static_cast<std::int64_t>(places.size())};
  broadcast(order);
  broadcastText(text);
  if (!places.empty()) {
    broadcastPlaces(places);
  }
}

// Rank 0's writing of what is shared: the others told what, then its own part.
class Leading final : public SharedWriting {
 public:
  Leading(const GridOptions& run, int ranks) : options(run), size(ranks) {}

  void write(std::size_t output, const std::string& temporary, io::Format format,
             const io::MeshSource& source, const io::WriteOptions& writeOptions) override {
    tell(Kind::Streamed, output, {temporary});
    writeTogether(temporary, format, source, writeOptions, 0, size);
  }

  void writeHdf5(std::size_t output, io::OutputFileSet& files, const std::string& path,
                 io::Format format, const io::MeshSource& source,
                 const io::WriteOptions& writeOptions) override {
    const io::detail::Hdf5Begun begun = io::detail::beginHdf5File(format, files, path, source);
    const std::string name = files.contentPath(io::detail::hdf5DataPath(format, path));
    tell(Kind::Hdf5, output, {name}, begun.places);
    writeArraysTogether(name, format, source, begun.places, writeOptions, 0, size);
    io::detail::endHdf5Files(format, files, path, source);
  }

  void writePieces(std::size_t output, io::OutputFileSet& files,
                   const io::WriteOptions& writeOptions) override {
    const OutputTarget& target = options.outputs.at(output);
    const std::vector<std::string> paths = io::piecePaths(target.setFile(), target.pieces);
    std::vector<int> descriptors;
    std::vector<std::string> temporaries;
    for (const std::string& path : paths) {
      descriptors.push_back(files.beginDescriptor(path));
      temporaries.push_back(files.contentPath(path));
      if (temporaries.back().empty()) {
        throw io::FileError(path, "cannot write: a piece other ranks write must be a file");
      }
    }
    tell(Kind::Pieces, output, temporaries);
    writePiecesTogether(options, output, temporaries, &descriptors, writeOptions, 0, size);
    for (const std::string& path : paths) {
      files.end(path, true);
    }
    io::writeSetPvtu(target.path, target.pieces, options.ghostLayers, files, target.setFile());
  }

 private:
  const GridOptions& options;
  int size;
};

// What a rank other than 0 says of its own failure: a piece's names the piece.
void tellFailure(const OutputTarget& target, const std::exception& error) {
  if (const auto* file = dynamic_cast<const io::FileError*>(&error)) {
    std::cerr << "rectmesh-grid: " << file->what() << std::endl;
    return;
  }
  std::cerr << "rectmesh-grid: " << target.path << ": cannot write: " << io::writeFailure(error)
            << std::endl;
}

// Any other rank: its part of each shared file rank 0 names, until it says stop; the status.
int follow(const GridOptions& options, int rank, int size) {
  int status = 1;
  withGridSource(options, [&](const io::MeshSource& source) {
    for (;;) {
      Order order;
      broadcast(order);
      if (order.kind == Kind::Stop) {
        status = static_cast<int>(order.status);
        return;
      }
      std::string text(static_cast<std::size_t>(order.nameBytes), '\0');
      broadcastText(text);
      const std::vector<std::string> names = split(text);
      std::vector<io::detail::ArrayPlace> places(static_cast<std::size_t>(order.places));
      if (!places.empty()) {
        broadcastPlaces(places);
      }
      const auto output = static_cast<std::size_t>(order.output);
      const OutputTarget& target = options.outputs.at(output);
      const io::WriteOptions writeOptions = writeOptionsOf(options, output);
      try {
        switch (order.kind) {
          case Kind::Streamed:
            writeTogether(names.at(0), target.format, source, writeOptions, rank, size);
            break;
          case Kind::Hdf5:
            writeArraysTogether(names.at(0), target.format, source, places, writeOptions, rank,
                                size);
            break;
          case Kind::Pieces:
            writePiecesTogether(options, output, names, nullptr, writeOptions, rank, size);
            break;
          case Kind::Stop:
            break;
        }
      } catch (const ToldElsewhere&) {
        // Rank 0 or another has said what failed.
      } catch (const std::bad_alloc&) {
        std::cerr << "rectmesh-grid: " << target.path << ": not enough memory" << std::endl;
      } catch (const std::exception& error) {
        tellFailure(target, error);
      }
    }
  });
  return status;
}

// The ranks on this rank's machine, which share its cores.
int ranksOnThisMachine() {
  MPI_Comm local = MPI_COMM_NULL;
  require(MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &local),
          "MPI_Comm_split_type");
  int count = 1;
  require(MPI_Comm_size(local, &count), "MPI_Comm_size");
  require(MPI_Comm_free(&local), "MPI_Comm_free");
  return count;
}

// The run of every rank but rank 0's alone, once MPI has started: its status.
int runRanks(const GridOptions& options, int rank, int size) {
  GridOptions ranked = options;
  // The machine's cores are shared among its ranks.
  if (!options.threadsGiven) {
    ranked.threads = std::max(1U, options.threads / static_cast<unsigned>(ranksOnThisMachine()));
  }
  if (rank != 0) {
    return follow(ranked, rank, size);
  }
  Leading leading(ranked, size);
  const int status = runGrid(ranked, &leading);
  Order stop{Kind::Stop, -1, status, 0, 0};
  broadcast(stop);
  return status;
}

}  // namespace

int runGridOnRanks(const GridOptions& options, LaunchedRank /*launched*/, int& argc,
                   char**& argv) noexcept {
  // Only the thread that runs the program calls MPI; the writers' workers format blocks.
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
    std::cerr << "rectmesh-grid: MPI cannot start" << std::endl;
    return 1;
  }
  int rank = 0;
  int size = 1;
  require(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank");
  require(MPI_Comm_size(MPI_COMM_WORLD, &size), "MPI_Comm_size");
  int status = 1;
  if (size == 1) {
    status = runGrid(options);
  } else {
    try {
      status = runRanks(options, rank, size);
    } catch (...) {
      // runGrid answers its failures with a status: this is the ranks' own (no memory for a
      // copy of the options, a mesh a follower cannot build), and the others wait on this rank.
      std::cerr << "rectmesh-grid: rank " << rank << " failed" << std::endl;
      MPI_Abort(MPI_COMM_WORLD, 1);
    }
  }
  MPI_Finalize();
  return status;
}

}  // namespace rectmesh::grid
