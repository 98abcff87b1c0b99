// Writes a sample mesh in one format, and optionally what the library holds about it as JSON, so
// that the formats' own readers can be held against it (check_readers.py).
//
//   write_fixture --list
//   write_fixture MESH FORMAT OUTPUT [--binary] [--expected JSON]
//
// MESH is a sample mesh (as --list names them) or "empty".

#include <cstddef>
#include <ostream>
#include <span>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/write_mesh.hpp>

#include "fixture_program.hpp"
#include "sample_meshes.hpp"

namespace {

namespace io = rectmesh::io;

void putNumbers(io::BlockBuffer& w, std::span<const rectmesh::NodeNumber> numbers) {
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
  io::BlockBuffer w;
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
  for (const rectmesh::Side side : rectmesh::sidesOf(2)) {
    const rectmesh::BoundarySide& sets = sample.boundary[side];
    w.text(side != rectmesh::sidesOf(2).front() ? ",\"" : "\"");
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
  io::StreamSink sink(out, "json");
  sink.write(w.bytes());
  sink.finish();
}

void writeSample(const rectmesh::testing::FixtureArguments& arguments) {
  const rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh(arguments.sample);
  const io::MeshData<2> data = sample.data();
  rectmesh::testing::writeFile(arguments.output, [&](std::ostream& out) {
    io::writeMesh(out, arguments.format, data, arguments.options);
  });
  if (arguments.expected) {
    rectmesh::testing::writeFile(*arguments.expected,
                                 [&](std::ostream& out) { writeExpected(out, sample); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::testing::runFixture(
      std::span(argv, static_cast<std::size_t>(argc)),
      {"write_fixture", "MESH", rectmesh::testing::sampleMeshNames(), false}, writeSample);
}
