#include <rectmesh/io/legacy_vtk_writer.hpp>

#include <cstdint>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/mesh_lines.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

namespace {

// 1 .. count, one a line, as an integer scalar array named name.
void numbers(BlockWriter& w, ProgressMeter& meter, const char* name, std::int32_t count) {
  w.text("SCALARS ");
  w.text(name);
  w.text(" int 1\nLOOKUP_TABLE default\n");
  for (std::int32_t k = 1; k <= count; ++k) {
    w.integer(k);
    w.character('\n');
  }
  meter.advance(static_cast<std::uint64_t>(count));
}

}  // namespace

void writeLegacyVtk(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data, Format::Vtk);
  const std::int32_t nodes = data.mesh.nodeCount();
  const std::int32_t elements = data.mesh.elementCount();
  ProgressMeter meter(options.progress, 2 * static_cast<std::uint64_t>(nodes) +
                                            3 * static_cast<std::uint64_t>(elements));
  BlockWriter w(out, "vtk");

  // Version 3.0: the file uses nothing of a later version (the classic CELLS layout of a count,
  // then the size with each cell's length; 5.1 would need OFFSETS and CONNECTIVITY), and some
  // finite element readers take no other header. VTK 8 and 9 read it as they read 4.2.
  w.text("# vtk DataFile Version 3.0\n");
  writeTitle(w, data.mesh);
  w.text("\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS ");
  w.integer(nodes);
  w.text(" double\n");
  writePointLines(w, meter, data.positions);

  w.text("CELLS ");
  w.integer(elements);
  w.character(' ');
  w.integer(5 * static_cast<std::int64_t>(elements));
  w.character('\n');
  for (std::int32_t index = 0; index < elements; ++index) {
    const NodeArray corners = data.mesh.nodes(index);
    w.character('4');
    for (const NodeNumber node : corners) {
      w.character(' ');
      w.integer(node - 1);
    }
    w.character('\n');
    meter.advance();
  }

  w.text("CELL_TYPES ");
  w.integer(elements);
  w.character('\n');
  for (std::int32_t index = 0; index < elements; ++index) {
    w.text("9\n");
  }
  meter.advance(static_cast<std::uint64_t>(elements));

  w.text("POINT_DATA ");
  w.integer(nodes);
  w.character('\n');
  numbers(w, meter, "node", nodes);
  w.text("CELL_DATA ");
  w.integer(elements);
  w.character('\n');
  numbers(w, meter, "element", elements);
  w.finish();
  meter.finish();
}

}  // namespace rectmesh::io
