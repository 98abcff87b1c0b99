/*
 * Writes a quad mesh as VTU, either with the numbers as text inside the XML or with the XML first
 * and the raw arrays after it. One pass emits the markup, and each array's element goes through
 * the same helper, which prints the values in place or only records where they will start. In
 * binary mode a second pass then appends the arrays in that same order, so the sizes computed for
 * the markup must equal the bytes written later. Offsets accumulate in the writer, so one object
 * serves for a single write. Mesh numbers count from 1, while the connectivity is written from 0.
 */
#include <rectmesh/io/vtu_writer.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/mesh_lines.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

namespace {

// Connectivity and offsets share one type; 64 bits, because 4 × elements outgrows 32.
using Index = std::int64_t;
constexpr std::uint8_t vtkQuad = 9;

// The arrays in the order they appear in the file, which is also their order in the appended
// data.
enum class Array { Node, Element, Points, Connectivity, Offsets, Types };
constexpr std::array<Array, 6> arrays{Array::Node,         Array::Element, Array::Points,
                                      Array::Connectivity, Array::Offsets, Array::Types};

// Serves both the offsets in the markup and the length put before each array, so it must agree
// with the record sizes in rawValues. For 6 nodes and 2 elements, Points takes 6 × 3 × 8 = 144
// bytes and Connectivity 2 × 4 × 8 = 64.
std::uint64_t payloadBytes(Array array, std::uint64_t nodes, std::uint64_t elements) {
  switch (array) {
    case Array::Node:
      return nodes * sizeof(std::int32_t);
    case Array::Element:
      return elements * sizeof(std::int32_t);
    case Array::Points:
      return nodes * 3 * sizeof(double);
    case Array::Connectivity:
      return elements * 4 * sizeof(Index);
    case Array::Offsets:
      return elements * sizeof(Index);
    case Array::Types:
      return elements;
  }
  return 0;
}

class VtuWriter {
 public:
  // The progress total counts one unit per value set: two arrays run over the nodes and four over
  // the elements, so 6 nodes and 2 elements make 2 × 6 + 4 × 2 = 20. An array added or dropped
  // changes these factors.
  VtuWriter(std::ostream& out, const MeshData& data, const WriteOptions& options)
      : w(out, "vtu"),
        source(data),
        binary(options.binary),
        nodes(static_cast<std::uint64_t>(data.mesh.nodeCount())),
        elements(static_cast<std::uint64_t>(data.mesh.elementCount())),
        meter(options.progress, 2 * nodes + 4 * elements) {}

  void write() {
    w.text(
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" "
        "header_type=\"UInt64\">\n"
        "  <UnstructuredGrid>\n"
        "    <Piece NumberOfPoints=\"");
    w.integer(nodes);
    w.text("\" NumberOfCells=\"");
    w.integer(elements);
    w.text("\">\n      <PointData Scalars=\"node\">\n");
    array(Array::Node, "Int32", "node", 1);
    w.text("      </PointData>\n      <CellData Scalars=\"element\">\n");
    array(Array::Element, "Int32", "element", 1);
    w.text("      </CellData>\n      <Points>\n");
    array(Array::Points, "Float64", "Points", 3);
    w.text("      </Points>\n      <Cells>\n");
    array(Array::Connectivity, "Int64", "connectivity", 1);
    array(Array::Offsets, "Int64", "offsets", 1);
    array(Array::Types, "UInt8", "types", 1);
    w.text("      </Cells>\n    </Piece>\n  </UnstructuredGrid>\n");
    if (binary) {
      // The underscore marks where the raw data begins; offsets count from the byte after it, so
      // nothing may come between it and the first length.
      w.text("  <AppendedData encoding=\"raw\">\n   _");
      for (const Array each : arrays) {
        // The length is a UInt64, as header_type declares, and counts the payload without its own
        // 8 bytes.
        w.littleEndian(payloadBytes(each, nodes, elements));
        values(each);
      }
      w.text("\n  </AppendedData>\n");
    }
    w.text("</VTKFile>\n");
    w.finish();
    meter.finish();
  }

 private:
  void array(Array which, std::string_view type, std::string_view name, int components) {
    w.text("        <DataArray type=\"");
    w.text(type);
    w.text("\" Name=\"");
    w.text(name);
    // The opening quote of the last attribute is still pending here; whichever text comes next
    // closes it.
    if (components > 1) {
      w.text("\" NumberOfComponents=\"");
      w.integer(components);
    }
    if (binary) {
      w.text(R"(" format="appended" offset=")");
      w.integer(appendedOffset);
      w.text(R"("/>)"
             "\n");
      // Each array takes its 8-byte length and its payload. With 6 nodes and 2 elements the
      // offsets run 0, 32, 48, 200, 272, 296.
      appendedOffset += sizeof(std::uint64_t) + payloadBytes(which, nodes, elements);
      return;
    }
    w.text("\" format=\"ascii\">\n");
    values(which);
    w.text("        </DataArray>\n");
  }

  // One array's values: raw little-endian bytes, or text with one tuple a line.
  void values(Array which) {
    if (binary) {
      rawValues(which);
    } else {
      textValues(which);
    }
  }

  void rawValues(Array which) {
    using Out = char*;
    switch (which) {
      case Array::Node:
      case Array::Element:
        // Node k is point k - 1 and element k is cell k - 1: the arrays are 1 .. count.
        return records(which == Array::Node ? nodes : elements, sizeof(std::int32_t),
                       [](std::uint64_t k, Out out) {
                         BlockWriter::storeLittleEndian(out, static_cast<std::int32_t>(k + 1));
                       });
      case Array::Points:
        return records(nodes, 3 * sizeof(double), [this](std::uint64_t k, Out out) {
          const Point& point = source.positions[k];
          BlockWriter::storeLittleEndian(out, point.x);
          BlockWriter::storeLittleEndian(out + sizeof(double), point.y);
          // VTK points have three coordinates, so the planar mesh gets z = 0.
          BlockWriter::storeLittleEndian(out + 2 * sizeof(double), 0.0);
        });
      case Array::Connectivity:
        return records(elements, 4 * sizeof(Index), [this](std::uint64_t k, Out out) {
          // Taken apart as two 64-bit halves: loaded as one vector, the returned array waits
          // on a store that cannot be forwarded, which cost more than the rest of the file.
          const auto halves = std::bit_cast<std::array<std::uint64_t, 2>>(
              source.mesh.nodes(static_cast<std::int32_t>(k)));
          for (const std::uint64_t half : halves) {
            const auto low = std::bit_cast<NodeNumber>(static_cast<std::uint32_t>(half));
            const auto high = std::bit_cast<NodeNumber>(static_cast<std::uint32_t>(half >> 32U));
            // The corner stored first in memory is the low 32 bits of a half on a little-endian
            // machine and the high 32 bits on a big-endian one. Either way corners 1 2 5 4 come
            // out as 0 1 4 3.
            if constexpr (std::endian::native == std::endian::little) {
              BlockWriter::storeLittleEndian(out, static_cast<Index>(low) - 1);
              BlockWriter::storeLittleEndian(out + sizeof(Index), static_cast<Index>(high) - 1);
            } else {
              BlockWriter::storeLittleEndian(out, static_cast<Index>(high) - 1);
              BlockWriter::storeLittleEndian(out + sizeof(Index), static_cast<Index>(low) - 1);
            }
            out += 2 * sizeof(Index);
          }
        });
      case Array::Offsets:
        return records(elements, sizeof(Index), [](std::uint64_t k, Out out) {
          // An offset is the end of its cell's run in the connectivity, not its start: cell 0
          // gives 4, cell 1 gives 8.
          BlockWriter::storeLittleEndian(out, static_cast<Index>(4 * (k + 1)));
        });
      case Array::Types:
        return records(elements, 1, [](std::uint64_t /*k*/, Out out) { *out = vtkQuad; });
    }
  }

  // count records of size bytes each, filled in place by fill(k, where) a block at a time.
  template <typename Fill>
  void records(std::uint64_t count, std::size_t size, Fill fill) {
    // Rounded down so that no record straddles two blocks. A block must hold at least one record,
    // 32 bytes at the largest, or the loop would never advance.
    const std::uint64_t perBlock = BlockWriter::BlockSize / size;
    for (std::uint64_t first = 0; first < count;) {
      const std::uint64_t run = std::min(perBlock, count - first);
      // Reserve and commit take the same byte count, and fill must write all size bytes of each
      // record in between. With count 0 neither is called.
      char* out = w.reserve(run * size);
      for (std::uint64_t k = 0; k < run; ++k) {
        fill(first + k, out + k * size);
      }
      w.commit(run * size);
      first += run;
      meter.advance(run);
    }
  }

  void textValues(Array which) {
    switch (which) {
      case Array::Node:
        return numbers(nodes);
      case Array::Element:
        return numbers(elements);
      case Array::Points:
        return points();
      case Array::Connectivity:
        return connectivity();
      case Array::Offsets:
        return offsets();
      case Array::Types:
        return types();
    }
  }

  void numbers(std::uint64_t count) {
    for (std::uint64_t k = 1; k <= count; ++k) {
      w.integer(k);
      w.character('\n');
    }
    meter.advance(count);
  }

  void points() { writePointLines(w, meter, source.positions); }

  void connectivity() {
    const std::int32_t count = source.mesh.elementCount();
    for (std::int32_t index = 0; index < count; ++index) {
      const NodeArray corners = source.mesh.nodes(index);
      // The first corner stands outside the loop so that spaces fall only between numbers.
      w.integer(corners[0] - 1);
      for (std::size_t corner = 1; corner < corners.size(); ++corner) {
        w.character(' ');
        w.integer(corners[corner] - 1);
      }
      w.character('\n');
      meter.advance();
    }
  }

  void offsets() {
    for (std::uint64_t k = 1; k <= elements; ++k) {
      w.integer(4 * k);
      w.character('\n');
    }
    meter.advance(elements);
  }

  void types() {
    for (std::uint64_t k = 0; k < elements; ++k) {
      // The text form of vtkQuad; the two must change together.
      w.text("9\n");
    }
    meter.advance(elements);
  }

  BlockWriter w;
  // Held by reference, so the mesh data must outlive the writer.
  const MeshData& source;
  bool binary;
  std::uint64_t nodes;
  std::uint64_t elements;
  // Declared after nodes and elements because its initializer reads them, and members are
  // initialized in declaration order.
  ProgressMeter meter;
  std::uint64_t appendedOffset = 0;
};

}  // namespace

void writeVtu(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  // Runs before the writer exists, so data it refuses by throwing leaves the stream without a byte
  // of the file.
  checkMeshData(data, Format::Vtu);
  VtuWriter(out, data, options).write();
}

}  // namespace rectmesh::io
