// Writes a sample mesh in one format, and optionally what the library holds about it as JSON, so
// that the formats' own readers can be held against it (check_readers.py).
//
//   write_fixture --list
//   write_fixture MESH FORMAT OUTPUT [--binary] [--expected JSON]
//
// MESH is a sample mesh (as --list names them) or "empty".

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/write_mesh.hpp>

#include "sample_meshes.hpp"

namespace {

namespace io = rectmesh::io;

void putNumbers(io::BlockWriter& w, std::span<const rectmesh::NodeNumber> numbers) {
  w.character('[');
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) {
      w.character(',');
    }
    w.integer(numbers[k]);
  }
  w.character(']');
}

// Positions, cells (1-based node numbers in corner order) and sides, with every double in its
// shortest exact form.
void writeExpected(std::ostream& out, const rectmesh::testing::SampleMesh& sample) {
  io::BlockWriter w(out, "json");
  w.text("{\"rows\":");
  w.integer(sample.mesh.rows());
  w.text(",\"columns\":");
  w.integer(sample.mesh.columns());
  w.text(",\"points\":[");
  for (std::size_t k = 0; k < sample.positions.size(); ++k) {
    w.text(k > 0 ? ",[" : "[");
    w.shortest(sample.positions[k].x);
    w.character(',');
    w.shortest(sample.positions[k].y);
    w.character(']');
  }
  w.text("],\"cells\":[");
  for (std::size_t k = 0; k < sample.mesh.elements().size(); ++k) {
    if (k > 0) {
      w.character(',');
    }
    putNumbers(w, sample.mesh.elements()[k].nodes);
  }
  w.text("],\"boundary\":{");
  for (const rectmesh::Side side : rectmesh::Sides) {
    const rectmesh::BoundarySide& sets = sample.boundary[side];
    w.text(side != rectmesh::Sides.front() ? ",\"" : "\"");
    w.text(rectmesh::sideName(side));
    w.text(R"(":{"nodes":)");
    putNumbers(w, sets.nodes);
    w.text(",\"edges\":[");
    for (std::size_t k = 0; k < sets.edges.size(); ++k) {
      w.text(k > 0 ? ",[" : "[");
      w.integer(sets.edges[k].first);
      w.character(',');
      w.integer(sets.edges[k].second);
      w.character(']');
    }
    w.text("]}");
  }
  w.text("}}\n");
  w.finish();
}

// Writes through a temporary file beside path and renames it, so that path is whole or untouched.
template <typename Write>
void writeFile(const std::filesystem::path& path, Write write) {
  std::filesystem::path temporary = path;
  temporary += ".partial";
  try {
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (!out) {
        throw std::runtime_error("cannot open " + temporary.string());
      }
      write(out);
      out.close();
      if (!out) {
        throw std::runtime_error("closing " + temporary.string() + " failed");
      }
    }
    std::filesystem::rename(temporary, path);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

int run(std::span<char*> args) {
  if (args.size() == 2 && std::string_view(args[1]) == "--list") {
    for (const std::string_view name : rectmesh::testing::sampleMeshNames()) {
      std::cout << name << '\n';
    }
    return std::cout.flush() ? 0 : 1;
  }
  if (args.size() < 4) {
    std::cerr << "usage: write_fixture MESH FORMAT OUTPUT [--binary] [--expected JSON]\n";
    return 2;
  }
  const std::optional<io::Format> format = io::formatFromName(args[2]);
  if (!format) {
    std::cerr << "write_fixture: unknown format '" << args[2] << "'\n";
    return 2;
  }
  io::WriteOptions options;
  std::optional<std::filesystem::path> expected;
  for (std::size_t k = 4; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (arg == "--binary") {
      options.binary = true;
    } else if (arg == "--expected" && k + 1 < args.size()) {
      expected = args[++k];
    } else {
      std::cerr << "write_fixture: unknown argument '" << arg << "'\n";
      return 2;
    }
  }
  const rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh(args[1]);
  const io::MeshData data = sample.data();
  writeFile(args[3], [&](std::ostream& out) { io::writeMesh(out, *format, data, options); });
  if (expected) {
    writeFile(*expected, [&](std::ostream& out) { writeExpected(out, sample); });
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::span(argv, static_cast<std::size_t>(argc)));
  } catch (const std::exception& error) {
    std::cerr << "write_fixture: " << error.what() << '\n';
    return 1;
  }
}
