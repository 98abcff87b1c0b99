// Writes a sample box in one format, and optionally its description as JSON (its sizes, axis
// order and lines), from which check_box_readers.py works out on its own what every reader must
// find in the file. With --renumbered the box is written as a caller holding it would write it:
// materialized, its nodes renumbered by a shuffle, through the stored path (MeshData<3>); the
// description then gives each node's new number too.
//
//   write_box_fixture --list
//   write_box_fixture BOX FORMAT OUTPUT [--binary] [--threads N] [--renumbered] [--expected JSON]

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_order.hpp>

#include "fixture_program.hpp"
#include "sample_boxes.hpp"
#include "stored_boxes.hpp"

namespace {

namespace io = rectmesh::io;

void putLines(io::BlockBuffer& w, const rectmesh::AxisLines& lines) {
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
  io::BlockBuffer w;
  w.text("{\"layers\":");
  w.integer(box.layers());
  w.text(",\"rows\":");
  w.integer(box.rows());
  w.text(",\"columns\":");
  w.integer(box.columns());
  w.text(R"(,"order":")");
  w.text(rectmesh::axisOrderName(box.order()));
  w.text(R"(","x":)");
  putLines(w, box.lines(0));
  w.text(",\"y\":");
  putLines(w, box.lines(1));
  w.text(",\"z\":");
  putLines(w, box.lines(2));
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
  io::StreamSink sink(out, "json");
  sink.write(w.bytes());
  sink.finish();
}

void writeSample(const rectmesh::testing::FixtureArguments& arguments) {
  const rectmesh::StructuredBox box = rectmesh::testing::makeSampleBox(arguments.sample);
  std::vector<rectmesh::NodeNumber> numbers;
  if (arguments.renumbered) {
    numbers = rectmesh::testing::shuffledNumbers(box.nodeCount());
    const rectmesh::testing::StoredBox stored = rectmesh::testing::renumberedBox(box, numbers);
    rectmesh::testing::writeFile(arguments.output, [&](std::ostream& out) {
      io::writeMesh(out, arguments.format, stored.data(), arguments.options);
    });
  } else {
    const io::StructuredSource<3> source(box);
    rectmesh::testing::writeFile(arguments.output, [&](std::ostream& out) {
      io::StreamSink sink(out, io::formatName(arguments.format));
      io::writeMesh(sink, arguments.format, source, arguments.options);
    });
  }
  if (arguments.expected) {
    rectmesh::testing::writeFile(*arguments.expected,
                                 [&](std::ostream& out) { writeExpected(out, box, numbers); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::testing::runFixture(
      std::span(argv, static_cast<std::size_t>(argc)),
      {"write_box_fixture", "BOX", rectmesh::testing::sampleBoxNames(), true, true}, writeSample);
}
