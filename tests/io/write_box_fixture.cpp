// Writes a sample box in one format, and optionally its description as JSON (its sizes, axis
// order and lines), from which check_box_readers.py works out on its own what every reader must
// find in the file. With --renumbered the box is written as a caller holding it would write it:
// materialized, its nodes renumbered by a shuffle, through the stored path (BoxMeshData); the
// description then gives each node's new number too.
//
//   write_box_fixture --list
//   write_box_fixture BOX FORMAT OUTPUT [--binary] [--threads N] [--renumbered] [--expected JSON]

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

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_order.hpp>

#include "sample_boxes.hpp"
#include "stored_boxes.hpp"

namespace {

namespace io = rectmesh::io;

void putLines(io::BlockWriter& w, const rectmesh::AxisLines& lines) {
  w.character('[');
  for (std::int64_t k = 0; k <= lines.cells(); ++k) {
    if (k > 0) {
      w.character(',');
    }
    w.shortest(lines[k]);
  }
  w.character(']');
}

void writeExpected(std::ostream& out, const rectmesh::StructuredBox& box,
                   std::span<const rectmesh::NodeNumber> numbers) {
  io::BlockWriter w(out, "json");
  w.text("{\"layers\":");
  w.integer(box.layers());
  w.text(",\"rows\":");
  w.integer(box.rows());
  w.text(",\"columns\":");
  w.integer(box.columns());
  w.text(R"(,"order":")");
  w.text(rectmesh::axisOrderName(box.order()));
  w.text(R"(","x":)");
  putLines(w, box.xLines());
  w.text(",\"y\":");
  putLines(w, box.yLines());
  w.text(",\"z\":");
  putLines(w, box.zLines());
  if (!numbers.empty()) {
    // "numbers"[k]: the number the box's node k + 1 is written under.
    w.text(",\"numbers\":[");
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      if (k > 0) {
        w.character(',');
      }
      w.integer(numbers[k]);
    }
    w.character(']');
  }
  w.text("}\n");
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
    for (const std::string_view name : rectmesh::testing::sampleBoxNames()) {
      std::cout << name << '\n';
    }
    return std::cout.flush() ? 0 : 1;
  }
  if (args.size() < 4) {
    std::cerr << "usage: write_box_fixture BOX FORMAT OUTPUT [--binary] [--threads N] "
                 "[--renumbered] [--expected JSON]\n";
    return 2;
  }
  const std::optional<io::Format> format = io::formatFromName(args[2]);
  if (!format) {
    std::cerr << "write_box_fixture: unknown format '" << args[2] << "'\n";
    return 2;
  }
  io::WriteOptions options;
  std::optional<std::filesystem::path> expected;
  bool renumbered = false;
  for (std::size_t k = 4; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (arg == "--binary") {
      options.binary = true;
    } else if (arg == "--threads" && k + 1 < args.size()) {
      options.threads = static_cast<unsigned>(std::stoul(args[++k]));
    } else if (arg == "--renumbered") {
      renumbered = true;
    } else if (arg == "--expected" && k + 1 < args.size()) {
      expected = args[++k];
    } else {
      std::cerr << "write_box_fixture: unknown argument '" << arg << "'\n";
      return 2;
    }
  }
  const rectmesh::StructuredBox box = rectmesh::testing::makeSampleBox(args[1]);
  std::vector<rectmesh::NodeNumber> numbers;
  if (renumbered) {
    numbers = rectmesh::testing::shuffledNumbers(box.nodeCount());
    const rectmesh::testing::StoredBox stored = rectmesh::testing::renumberedBox(box, numbers);
    writeFile(args[3],
              [&](std::ostream& out) { io::writeMesh(out, *format, stored.data(), options); });
  } else {
    const io::BoxSource source(box);
    writeFile(args[3], [&](std::ostream& out) {
      io::StreamSink sink(out, io::formatName(*format));
      io::writeMesh(sink, *format, source, options);
    });
  }
  if (expected) {
    writeFile(*expected, [&](std::ostream& out) { writeExpected(out, box, numbers); });
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::span(argv, static_cast<std::size_t>(argc)));
  } catch (const std::exception& error) {
    std::cerr << "write_box_fixture: " << error.what() << '\n';
    return 1;
  }
}
