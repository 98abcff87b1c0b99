#include <rectmesh/io/formats/vtu_writer.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/io/formats/vtu_arrays.hpp>
#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>
#include <rectmesh/io/pipeline/byte_order.hpp>

#include <rectmesh/io/formats/text_sizes.hpp>
#include <rectmesh/io/formats/writer_sizes.hpp>

namespace rectmesh::io {

namespace {

// Every integer array is 64 bits wide: node and element numbers and 4 × elements outgrow 32.
using Index = std::int64_t;
// Binary records a block: a few hundred KiB whatever their size.
constexpr std::uint64_t binaryItemsPerBlock = 16384;

// The arrays in the order they appear in the file. The appended data holds them the other way
// round, last first: meshio (5.0) renumbers the offsets one array at a time as it walks the
// data and looks each next array up by offset, so an array already renumbered to the offset of
// a later one would be found in its place (a 1 x 1 mesh meets it). Looked up last first, each
// array is found before any that was renumbered. A source without ghosts has no Ghost array.
using Array = detail::VtuArray;
constexpr std::array<Array, 7> arrays{Array::Node,   Array::Element,      Array::Ghost,
                                      Array::Points, Array::Connectivity, Array::Offsets,
                                      Array::Types};

struct ArrayHeader {
  std::string_view type;
  std::string_view name;
  int components;
};

ArrayHeader headerOf(Array array) noexcept {
  switch (array) {
    case Array::Node:
      return {"Int64", "node", 1};
    case Array::Element:
      return {"Int64", "element", 1};
    case Array::Ghost:
      return {"UInt8", "vtkGhostType", 1};
    case Array::Points:
      return {"Float64", "Points", 3};
    case Array::Connectivity:
      return {"Int64", "connectivity", 1};
    case Array::Offsets:
      return {"Int64", "offsets", 1};
    case Array::Types:
      break;
  }
  return {"UInt8", "types", 1};
}

// Bytes of one record (a tuple) of array in the appended data, for cells of corners corners.
std::uint64_t recordBytes(Array array, std::uint64_t corners) noexcept {
  switch (array) {
    case Array::Node:
    case Array::Element:
    case Array::Offsets:
      return sizeof(Index);
    case Array::Points:
      return 3 * sizeof(double);
    case Array::Connectivity:
      return corners * sizeof(Index);
    case Array::Ghost:
    case Array::Types:
      break;
  }
  return 1;
}

// What comes before and after each array in the file.
constexpr std::array<std::string_view, 7> before{
    "      <PointData Scalars=\"node\">\n",
    "      </PointData>\n      <CellData Scalars=\"element\">\n",
    "",
    "      </CellData>\n      <Points>\n",
    "      </Points>\n      <Cells>\n",
    "",
    ""};
constexpr std::string_view afterLast = "      </Cells>\n    </Piece>\n  </UnstructuredGrid>\n";

class Vtu {
 public:
  Vtu(const MeshSource& mesh, bool binaryData)
      : source(mesh),
        binary(binaryData),
        nodes(static_cast<std::uint64_t>(mesh.nodeCount())),
        elements(static_cast<std::uint64_t>(mesh.elementCount())),
        corners(mesh.nodesPerElement()),
        marksGhosts(mesh.hasGhostElements()),
        type(mesh.cell().vtkType),
        typeLine(std::to_string(type) + "\n") {}

  /// Tuples first .. first + count - 1 of array.
  void values(Array array, std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    if (binary) {
      rawValues(array, first, count, out);
    } else {
      textValues(array, first, count, out);
    }
  }

  [[nodiscard]] BlockPlan plan() const {
    BlockPlan plan;
    std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" "
        "header_type=\"UInt64\">\n"
        "  <UnstructuredGrid>\n"
        "    <Piece NumberOfPoints=\"" +
        std::to_string(nodes) + "\" NumberOfCells=\"" + std::to_string(elements) + "\">\n";
    // Each array's place in the appended data, from the counts alone.
    std::array<std::uint64_t, arrays.size()> offsets{};
    std::uint64_t offset = 0;
    for (std::size_t k = arrays.size(); k-- > 0;) {
      offsets.at(k) = offset;
      if (written(arrays.at(k))) {
        offset += sizeof(std::uint64_t) + payloadBytes(arrays.at(k));
      }
    }
    for (std::size_t k = 0; k < arrays.size(); ++k) {
      const Array array = arrays.at(k);
      text += before.at(k);
      if (!written(array)) {
        continue;
      }
      text += dataArrayStart(array);
      if (binary) {
        text += R"(" format="appended" offset=")" + std::to_string(offsets.at(k)) + "\"/>\n";
        continue;
      }
      text += "\" format=\"ascii\">\n";
      plan.text(std::move(text));
      addValues(plan, array);
      text = "        </DataArray>\n";
    }
    text += afterLast;
    if (binary) {
      text += "  <AppendedData encoding=\"raw\">\n   _";
      // Last array first, as the comment at the top of the file says why.
      for (std::size_t k = arrays.size(); k-- > 0;) {
        const Array array = arrays.at(k);
        if (!written(array)) {
          continue;
        }
        text += sizeHeader(payloadBytes(array));
        plan.text(std::move(text));
        addValues(plan, array);
        text.clear();
      }
      text = "\n  </AppendedData>\n";
    }
    text += "</VTKFile>\n";
    plan.text(std::move(text));
    return plan;
  }

 private:
  // Whether the file holds array: all but the ghosts' of a source that marks none.
  [[nodiscard]] bool written(Array array) const noexcept {
    return array != Array::Ghost || marksGhosts;
  }

  [[nodiscard]] std::uint64_t countOf(Array array) const noexcept {
    return array == Array::Node || array == Array::Points ? nodes : elements;
  }

  [[nodiscard]] std::uint64_t payloadBytes(Array array) const noexcept {
    return countOf(array) * recordBytes(array, corners);
  }

  // The appended data's UInt64 header of an array: its size in bytes, little-endian.
  static std::string sizeHeader(std::uint64_t bytes) {
    std::string header(sizeof(bytes), '\0');
    storeLittleEndian(header.data(), bytes);
    return header;
  }

  // `        <DataArray type="T" Name="N"[ NumberOfComponents="3"`, up to the closing quote.
  static std::string dataArrayStart(Array array) {
    const ArrayHeader header = headerOf(array);
    std::string text = "        <DataArray type=\"";
    text += header.type;
    text += "\" Name=\"";
    text += header.name;
    if (header.components > 1) {
      text += "\" NumberOfComponents=\"" + std::to_string(header.components);
    }
    return text;
  }

  void addValues(BlockPlan& plan, Array array) const {
    plan.items(
        countOf(array), binary ? binaryItemsPerBlock : TextItemsPerBlock,
        [this, array](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          values(array, first, count, out);
        },
        [this, array] { return bytesOf(array); });
  }

  // What the values of array take, each text line with its line end.
  [[nodiscard]] std::optional<FileSize> bytesOf(Array array) const {
    if (binary) {
      return FileSize{payloadBytes(array), true};
    }
    switch (array) {
      case Array::Node:
        return detail::exactly(detail::fileNumberDigits(source, true), nodes);
      case Array::Element:
        return detail::exactly(detail::fileNumberDigits(source, false), elements);
      case Array::Ghost:
        // "0" or "1" and its line end.
        return FileSize{2 * elements, true};
      case Array::Points:
        return detail::exactly(detail::pointLinesBytes(source, CoordinatesLine));
      case Array::Connectivity:
        return detail::exactly(detail::cornerDigits(source, 1), elements * corners);
      case Array::Offsets:
        return detail::exactly(detail::digitsOfRun(corners, elements, corners), elements);
      case Array::Types:
        break;
    }
    return FileSize{elements * typeLine.size(), true};
  }

  void textValues(Array array, std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    switch (array) {
      case Array::Node:
      case Array::Element:
        if (!source.isPiece()) {
          // Node k is point k - 1 and element k is cell k - 1: the arrays are 1 .. count.
          return lines(first + 1, count, 1, out);
        }
        return forEachChunk(array, first, count, [&out](std::span<const GlobalNumber> numbers) {
          for (const GlobalNumber number : numbers) {
            out.integer(number);
            out.character('\n');
          }
        });
      case Array::Ghost:
        return forEachGhostChunk(first, count, [&out](std::span<const std::uint8_t> ghosts) {
          for (const std::uint8_t ghost : ghosts) {
            out.character(ghost == 0 ? '0' : '1');
            out.character('\n');
          }
        });
      case Array::Points:
        return putPointLines(out, source, static_cast<GlobalNumber>(first) + 1, count);
      case Array::Connectivity:
        return connectivityLines(first, count, out);
      case Array::Offsets:
        return lines(corners * (first + 1), count, corners, out);
      case Array::Types:
        for (std::uint64_t k = 0; k < count; ++k) {
          out.text(typeLine);
        }
        return;
    }
  }

  // Point k - 1 is node k and cell k - 1 element k of the source; the arrays hold the numbers the
  // source gives them, their own or, for a piece, the whole mesh's: put(numbers) for the numbers
  // of tuples first .. first + count - 1, a chunk at a time, small enough to stay in the cache.
  template <typename Put>
  void forEachChunk(Array array, std::uint64_t first, std::uint64_t count, Put&& put) const {
    std::array<GlobalNumber, 1024> chunk{};
    for (std::uint64_t done = 0; done < count;) {
      const std::span<GlobalNumber> numbers(chunk.data(),
                                            std::min<std::uint64_t>(chunk.size(), count - done));
      const GlobalNumber from = static_cast<GlobalNumber>(first + done) + 1;
      if (array == Array::Node) {
        source.globalNodeNumbers(from, numbers);
      } else {
        source.globalElementNumbers(from, numbers);
      }
      put(std::span<const GlobalNumber>(numbers));
      done += numbers.size();
    }
  }

  // put(ghosts) for the marks of elements first .. first + count - 1 (from 0), a chunk at a time.
  template <typename Put>
  void forEachGhostChunk(std::uint64_t first, std::uint64_t count, Put&& put) const {
    std::array<std::uint8_t, 4096> chunk{};
    for (std::uint64_t done = 0; done < count;) {
      const std::span<std::uint8_t> ghosts(chunk.data(),
                                           std::min<std::uint64_t>(chunk.size(), count - done));
      source.ghostElements(static_cast<GlobalNumber>(first + done) + 1, ghosts);
      put(std::span<const std::uint8_t>(ghosts));
      done += ghosts.size();
    }
  }

  // count lines of the numbers from, from + step, ...
  static void lines(std::uint64_t from, std::uint64_t count, std::uint64_t step, BlockBuffer& out) {
    for (std::uint64_t k = 0; k < count; ++k) {
      out.integer(from + k * step);
      out.character('\n');
    }
  }

  void connectivityLines(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    readElements(source, static_cast<GlobalNumber>(first) + 1, count, [&out](auto cells) {
      for (const auto& cell : cells) {
        out.integer(cell.front() - 1);
        for (const GlobalNumber node : std::span(cell).subspan(1)) {
          out.character(' ');
          out.integer(node - 1);
        }
        out.character('\n');
      }
    });
  }

  // A piece's numbers as records from `to` on. Apart from rawValues, whose pointer must not be
  // one a lambda takes: the compiler would no longer vectorize its other loops.
  void pieceNumberRecords(Array array, std::uint64_t first, std::uint64_t count, char* to) const {
    forEachChunk(array, first, count, [&to](std::span<const GlobalNumber> numbers) {
      char* next = to;
      for (const GlobalNumber number : numbers) {
        storeLittleEndian(next, static_cast<Index>(number));
        next += sizeof(Index);
      }
      to = next;
    });
  }

  // Records filled in place, little-endian, as the header's byte_order says.
  void rawValues(Array array, std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    const std::uint64_t bytes = count * recordBytes(array, corners);
    char* record = out.reserve(bytes);
    switch (array) {
      case Array::Node:
      case Array::Element:
        if (!source.isPiece()) {
          for (std::uint64_t k = 0; k < count; ++k) {
            storeLittleEndian(record + k * sizeof(Index), static_cast<Index>(first + k + 1));
          }
          break;
        }
        pieceNumberRecords(array, first, count, record);
        break;
      case Array::Ghost:
        // One byte a record: the marks are the records.
        source.ghostElements(static_cast<GlobalNumber>(first) + 1,
                             std::span(reinterpret_cast<std::uint8_t*>(record), count));
        break;
      case Array::Points: {
        readPositions(source, static_cast<GlobalNumber>(first) + 1, count, [record](auto points) {
          char* at = record;
          for (const auto& point : points) {
            storeLittleEndian(at, point.x);
            storeLittleEndian(at + sizeof(double), point.y);
            storeLittleEndian(at + 2 * sizeof(double), point.z);
            at += 3 * sizeof(double);
          }
        });
        break;
      }
      case Array::Connectivity:
        readElements(source, static_cast<GlobalNumber>(first) + 1, count, [record](auto cells) {
          char* at = record;
          for (const auto& cell : cells) {
            for (const GlobalNumber node : cell) {
              storeLittleEndian(at, static_cast<Index>(node - 1));
              at += sizeof(Index);
            }
          }
        });
        break;
      case Array::Offsets:
        for (std::uint64_t k = 0; k < count; ++k) {
          storeLittleEndian(record + k * sizeof(Index),
                            static_cast<Index>(corners * (first + k + 1)));
        }
        break;
      case Array::Types:
        std::fill_n(record, count, static_cast<char>(type));
        break;
    }
    out.commit(bytes);
  }

  const MeshSource& source;
  bool binary;
  std::uint64_t nodes;
  std::uint64_t elements;
  std::uint64_t corners;
  bool marksGhosts;
  std::uint8_t type;
  std::string typeLine;
};

}  // namespace

void detail::formatVtuValues(const MeshSource& source, VtuArray array, bool binary,
                             std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
  Vtu(source, binary).values(array, first, count, out);
}

FileSize detail::vtuSize(const MeshSource& source, bool binary) {
  requireWithinLimits(Format::Vtu, source);
  return Vtu(source, binary).plan().size();
}

void writeVtu(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
              FilePart part) {
  requireWithinLimits(Format::Vtu, source);
  const Vtu file(source, options.binary);
  BlockPlan plan = file.plan();
  plan.write(sink, options, part);
}

}  // namespace rectmesh::io
