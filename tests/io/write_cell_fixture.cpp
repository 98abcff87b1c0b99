// Writes a sample mesh of triangles, tetrahedra, quad9 or hexahedron27 in one format, and
// optionally its description as JSON (its cell type, sizes, axis order and lines), from which
// check_cell_readers.py works out on its own what every reader must find in the file.
//
//   write_cell_fixture --list
//   write_cell_fixture SAMPLE FORMAT OUTPUT [--binary] [--threads N] [--expected JSON]

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "fixture_program.hpp"

namespace {

namespace io = rectmesh::io;
using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::CellType;

// The order has to fit the type's dimension: plane types pair with Rows or Columns, solids with
// the three-letter orders, because writeSample derives D from the type alone and passes the order
// on unchanged. Plane samples hold 1 in the z place, which is not read: writeMeshOf<2> asks for
// axes 0 and 1 only.
struct Sample {
  std::string_view name;
  CellType type;
  AxisOrder order;
  std::array<std::int64_t, 3> cells;  // x, y, z
};

// Every new type in both plane orders or three box orders, on graded lines of long digits whose
// midpoints are no short decimals.
constexpr std::array samples{
    Sample{"triangle_rows", CellType::Triangle, AxisOrder::Rows, {5, 3, 1}},
    Sample{"triangle_columns", CellType::Triangle, AxisOrder::Columns, {2, 4, 1}},
    Sample{"quad9_rows", CellType::Quad9, AxisOrder::Rows, {3, 2, 1}},
    Sample{"quad9_columns", CellType::Quad9, AxisOrder::Columns, {4, 3, 1}},
    Sample{"tetra_xyz", CellType::Tetra, AxisOrder::Xyz, {3, 2, 2}},
    Sample{"tetra_zyx", CellType::Tetra, AxisOrder::Zyx, {2, 2, 3}},
    Sample{"tetra_yxz", CellType::Tetra, AxisOrder::Yxz, {1, 3, 2}},
    Sample{"hexahedron27_xyz", CellType::Hexahedron27, AxisOrder::Xyz, {2, 2, 2}},
    Sample{"hexahedron27_zxy", CellType::Hexahedron27, AxisOrder::Zxy, {3, 1, 2}},
};

// Derived from samples at compile time, so the list given to runFixture in main cannot drift from
// what sampleNamed accepts. An index out of range in at() would stop the build rather than the
// program.
constexpr std::array<std::string_view, samples.size()> names = [] {
  std::array<std::string_view, samples.size()> all{};
  for (std::size_t k = 0; k < samples.size(); ++k) {
    all.at(k) = samples.at(k).name;
  }
  return all;
}();

// The match is exact and the first one wins, so names must stay unique. The reference points into
// the constexpr table and stays valid for the whole run.
const Sample& sampleNamed(std::string_view name) {
  for (const Sample& sample : samples) {
    if (sample.name == name) {
      return sample;
    }
  }
  throw std::invalid_argument("no sample " + std::string(name));
}

// Gives each axis its own range and grading, so that swapped axes show up as wrong coordinates. Up
// to rounding, x runs from -0.3 to 1.4 with 1.3 as last argument, y from -1.3 to 1.4 with 1.5, and
// z from -2.3 to 1.4 with 1.7.
AxisLines linesAlong(const Sample& sample, std::size_t axis) {
  const double lower = -0.3 - static_cast<double>(axis);
  return AxisLines::graded(sample.cells.at(axis), lower, lower + 1.7 + static_cast<double>(axis),
                           1.3 + (0.2 * static_cast<double>(axis)));
}

void putLines(io::BlockBuffer& w, const AxisLines& lines) {
  w.character('[');
  // The bound is inclusive because n cells lie between n + 1 lines: 5 cells give 6 numbers.
  for (std::int64_t k = 0; k <= lines.cells(); ++k) {
    if (k > 0) {
      w.character(',');
    }
    w.shortest(lines[k]);
  }
  w.character(']');
}

template <std::size_t D>
void writeExpected(std::ostream& out, const rectmesh::StructuredMesh<D>& mesh) {
  io::BlockBuffer w;
  w.text(R"({"cells":")");
  w.text(rectmesh::cellInfo(mesh.cellType()).name);
  w.text(R"(","order":")");
  w.text(rectmesh::axisOrderName(mesh.order()));
  w.text(R"(")");
  constexpr std::array<std::string_view, 3> axes{"x", "y", "z"};
  // Only the mesh's own D axes are written, so a plane mesh has no "z" key. For triangle_rows,
  // with 5 by 3 cells, "x" holds 6 numbers and "y" holds 4. Every key can begin with a comma since
  // "order" precedes them.
  for (std::size_t axis = 0; axis < D; ++axis) {
    w.text(",\"");
    w.text(axes.at(axis));
    w.text("\":");
    putLines(w, mesh.lines(axis));
  }
  w.text("}\n");
  io::StreamSink sink(out, "json");
  sink.write(w.bytes());
  sink.finish();
}

template <std::size_t D>
void writeMeshOf(const Sample& sample, const rectmesh::testing::FixtureArguments& arguments) {
  // The index sequence expands to one linesAlong call per axis, 0 and 1 for D = 2 and also 2 for D
  // = 3, so the array is filled in x, y, z order whatever sample.order says.
  const rectmesh::StructuredMesh<D> mesh =
      [&sample]<std::size_t... Axis>(std::index_sequence<Axis...>) {
    return rectmesh::StructuredMesh<D>(
        sample.order, std::array<AxisLines, D>{linesAlong(sample, Axis)...}, sample.type);
  }
  (std::make_index_sequence<D>());
  const io::StructuredSource<D> source(mesh);
  rectmesh::testing::writeFile(arguments.output, [&](std::ostream& out) {
    io::StreamSink sink(out, io::formatName(arguments.format));
    io::writeMesh(sink, arguments.format, source, arguments.options);
  });
  // The description is taken from the same mesh object that was just written, so the two cannot
  // disagree about lines, order or cell type.
  if (arguments.expected) {
    rectmesh::testing::writeFile(*arguments.expected,
                                 [&](std::ostream& out) { writeExpected(out, mesh); });
  }
}

void writeSample(const rectmesh::testing::FixtureArguments& arguments) {
  const Sample& sample = sampleNamed(arguments.sample);
  // Turns the run-time cell type into the compile-time D. Everything that is not of dimension 2
  // takes the solid path.
  if (rectmesh::cellInfo(sample.type).dimension == 2) {
    writeMeshOf<2>(sample, arguments);
  } else {
    writeMeshOf<3>(sample, arguments);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::testing::runFixture(std::span(argv, static_cast<std::size_t>(argc)),
                                       {"write_cell_fixture", "SAMPLE", names, true, false},
                                       writeSample);
}
