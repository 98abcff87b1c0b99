// The sweep's operations that write from a grid described: each format through the block
// pipeline into a file, on one thread and on three.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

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
  static const StructuredGrid grid(NumberingRule::Columns, AxisLines::graded(130, 0.0, 2.0, 1.01),
                                   AxisLines::uniform(130, -1.0, 1.0));
  return grid;
}

// The file as one thread writes it into a stream, the long-standing way.
std::string expectedFile(const WrittenCase& c) {
  std::ostringstream text;
  io::StreamSink sink(text, io::formatName(c.format));
  io::WriteOptions options;
  options.binary = c.binary;
  io::writeMesh(sink, c.format, io::GridSource(sweptGrid()), options);
  return text.str();
}

SweptOperation writerOperation(const WrittenCase& c, unsigned threads) {
  const fs::path file = sweepFolder() / (std::string(c.name) + std::to_string(threads) + ".out");
  SweptOperation operation;
  operation.name = std::string("Grid") + c.name + (threads == 1 ? "OneThread" : "ThreeThreads");
  operation.run = [file, c, threads] {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    const Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
      throw std::system_error(errno, std::generic_category(), "creating the sweep's file");
    }
    io::FileDescriptorSink sink(fd.get(), io::formatName(c.format));
    io::WriteOptions options;
    options.binary = c.binary;
    options.threads = threads;
    io::writeMesh(sink, c.format, io::GridSource(sweptGrid()), options);
  };
  operation.made = [file] { return account(contentOf(file)); };
  operation.completeOutput = account(expectedFile(c));
  return operation;
}

}  // namespace

std::vector<SweptOperation> streamedWriterOperations() {
  std::vector<SweptOperation> operations;
  for (const WrittenCase& c : writtenCases) {
    for (const unsigned threads : {1U, 3U}) {
      operations.push_back(writerOperation(c, threads));
    }
  }
  return operations;
}

}  // namespace rectmesh::test
