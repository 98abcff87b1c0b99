// The sweep's operations that write from a grid or a box described: each format through the
// block pipeline into a file, on one thread and on three; and the library's own files complete or
// untouched, one file and a .pvtu set replacing old ones.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_file.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "sweep_files.hpp"
#include "swept_operation.hpp"

namespace rectmesh::test {
namespace {

namespace fs = std::filesystem;

struct WrittenCase {
  const char* name;
  io::Format format;
  bool binary;
};

constexpr std::array<WrittenCase, 9> writtenCases{{{"Vtu", io::Format::Vtu, false},
                                                   {"VtuBinary", io::Format::Vtu, true},
                                                   {"Vtk", io::Format::Vtk, false},
                                                   {"VtkBinary", io::Format::Vtk, true},
                                                   {"Msh", io::Format::Msh, false},
                                                   {"MshBinary", io::Format::Msh, true},
                                                   {"Msh2", io::Format::Msh2, false},
                                                   {"Inp", io::Format::Inp, false},
                                                   {"Svg", io::Format::Svg, false}}};

// Node columns numbered first, graded lines: every run of nodes starts midway through a block of
// them somewhere. 17161 nodes and 16900 elements make two blocks of every binary array (16384
// records a block) and five of every text one (4096 lines).
const StructuredGrid& sweptGrid() {
  static const StructuredGrid grid(AxisOrder::Columns, AxisLines::graded(130, 0.0, 2.0, 1.01),
                                   AxisLines::uniform(130, -1.0, 1.0));
  return grid;
}

// The same for a box, numbered z first: 17550 nodes and 15600 hexahedra, faces of up to 650
// quadrilaterals.
const StructuredBox& sweptBox() {
  static const StructuredBox box(AxisOrder::Zxy, AxisLines::graded(26, 0.0, 2.0, 1.01),
                                 AxisLines::uniform(25, -1.0, 1.0),
                                 AxisLines::graded(24, 0.5, 1.0, 0.99));
  return box;
}

// What is swept: the grid or the box, as a source.
void writeSwept(bool box, io::BlockSink& sink, io::Format format, const io::WriteOptions& options) {
  if (box) {
    io::writeMesh(sink, format, io::StructuredSource<3>(sweptBox()), options);
  } else {
    io::writeMesh(sink, format, io::StructuredSource<2>(sweptGrid()), options);
  }
}

// The file as one thread writes it into a stream, the long-standing way.
std::string expectedFile(const WrittenCase& c, bool box) {
  std::ostringstream text;
  io::StreamSink sink(text, io::formatName(c.format));
  io::WriteOptions options;
  options.binary = c.binary;
  writeSwept(box, sink, c.format, options);
  return text.str();
}

SweptOperation writerOperation(const WrittenCase& c, unsigned threads, bool box) {
  const std::string kind = box ? "Box" : "Grid";
  const fs::path file =
      sweepFolder() / (kind + std::string(c.name) + std::to_string(threads) + ".out");
  SweptOperation operation;
  operation.name = kind + c.name + (threads == 1 ? "OneThread" : "ThreeThreads");
  operation.run = [file, c, threads, box] {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    const Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
      throw std::system_error(errno, std::generic_category(), "creating the sweep's file");
    }
    io::FileDescriptorSink sink(fd.get(), io::formatName(c.format));
    io::WriteOptions options;
    options.binary = c.binary;
    options.threads = threads;
    writeSwept(box, sink, c.format, options);
  };
  operation.made = [file] { return account(contentOf(file)); };
  operation.completeOutput = account(expectedFile(c, box));
  return operation;
}

// run writes into folder, where prepare has put old files: a failed run leaves them as they were
// and no temporary.
SweptOperation replacingOperation(std::string name, const fs::path& folder,
                                  const std::function<void()>& prepare, std::function<void()> run) {
  SweptOperation operation;
  operation.name = std::move(name);
  operation.prepare = [folder, prepare] {
    fs::remove_all(folder);
    fs::create_directories(folder);
    prepare();
  };
  operation.run = std::move(run);
  operation.made = [folder] { return folderAccount(folder); };
  operation.prepare();
  operation.run();
  operation.completeOutput = operation.made();
  operation.prepare();
  operation.afterFailure = operation.made();
  return operation;
}

// io::writeFile of the grid over an old file, on three threads.
SweptOperation libraryFileOperation() {
  const fs::path folder = sweepFolder() / "library-file";
  return replacingOperation(
      "LibraryFileThreeThreads", folder,
      [folder] { std::ofstream(folder / "mesh.vtu") << "an old VTU file\n"; },
      [folder] {
        io::WriteOptions options;
        options.binary = true;
        options.threads = 3;
        io::writeFile((folder / "mesh.vtu").string(), io::Format::Vtu,
                      io::StructuredSource<2>(sweptGrid()), options);
      });
}

// io::writePieceSet of the grid in three pieces, side by side, over an old set of two.
SweptOperation librarySetOperation() {
  const fs::path folder = sweepFolder() / "library-set";
  return replacingOperation(
      "LibraryPieceSetThreeThreads", folder,
      [folder] {
        std::ofstream(folder / "set.pvtu") << "an old set\n";
        std::ofstream(folder / "set_0.vtu") << "an old piece\n";
        std::ofstream(folder / "set_1.vtu") << "another old piece\n";
      },
      [folder] {
        io::WriteOptions options;
        options.threads = 3;
        io::AtomicFileSet files;
        io::writePieceSet((folder / "set.pvtu").string(), sweptGrid(), 3, options, files);
        files.commit();
      });
}

}  // namespace

std::vector<SweptOperation> streamedWriterOperations() {
  std::vector<SweptOperation> operations;
  for (const bool box : {false, true}) {
    for (const WrittenCase& c : writtenCases) {
      // No picture of a box is drawn yet.
      if (box && c.format == io::Format::Svg) {
        continue;
      }
      for (const unsigned threads : {1U, 3U}) {
        operations.push_back(writerOperation(c, threads, box));
      }
    }
  }
  operations.push_back(libraryFileOperation());
  operations.push_back(librarySetOperation());
  return operations;
}

}  // namespace rectmesh::test
