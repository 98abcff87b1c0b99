#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// A file laid out as numbered blocks, section after section: fixed text, or a run of items
/// (nodes, elements, set entries) formatted a block of them at a time. What a writer builds from
/// the counts alone, before a byte is formatted, so that the blocks can be formatted on several
/// threads and written in order (writeOrderedBlocks).
class BlockPlan {
 public:
  /// Appends items first .. first + count - 1 of its section (numbered from 0) to buffer. Called
  /// from several threads at once; it must depend on first and count alone.
  using Items = std::function<void(std::uint64_t first, std::uint64_t count, BlockBuffer& buffer)>;

  /// The bytes a section's items take, found without formatting them, or nothing when only
  /// formatting them tells.
  using Measure = std::function<std::optional<FileSize>()>;

  /// A block of fixed text; progress counts none of it.
  void text(std::string fixed);

  /// count items, at most perBlock (at least 1) a block, each block formatted by format; progress
  /// counts weight units per item.
  void items(std::uint64_t count, std::uint64_t perBlock, Items format, std::uint64_t weight = 1);
  /// The same, with what the items take (for size).
  void items(std::uint64_t count, std::uint64_t perBlock, Items format, Measure measure,
             std::uint64_t weight = 1);

  /// The blocks of the file.
  [[nodiscard]] std::uint64_t blocks() const noexcept;

  /// The work the file is, as progress counts it.
  [[nodiscard]] std::uint64_t work() const noexcept;

  /// The bytes the file takes: the fixed text's, and each section's as its Measure gives them,
  /// or, for a section without one or whose Measure gives nothing, as formatting it counts them.
  [[nodiscard]] FileSize size() const;
  /// The blocks [first, second) of part: the part.count runs as even as whole blocks make them.
  /// Throws as checkPart.
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> blocksOf(FilePart part) const;

  /// Formats every block of part and writes it to sink in order, on options.threads
  /// threads, then finishes sink; tells options.progress the work written about a hundred times
  /// and last with all of it. Throws what formatting or the sink throws (see writeOrderedBlocks),
  /// and as checkPart.
  void write(BlockSink& sink, const WriteOptions& options, FilePart part = {}) const;

 private:
  struct Section {
    std::uint64_t firstBlock = 0;
    std::uint64_t blockCount = 0;
    std::uint64_t itemCount = 0;
    std::uint64_t perBlock = 1;
    std::uint64_t weight = 0;
    std::string fixed;
    Items format;
    Measure measure;
  };

  void format(std::uint64_t block, BlockBuffer& buffer) const;
  // The work of blocks 0 .. written - 1.
  [[nodiscard]] std::uint64_t workThrough(std::uint64_t written) const noexcept;
  [[nodiscard]] const Section& sectionOf(std::uint64_t block) const noexcept;

  std::vector<Section> sections;
};

/// Throws std::invalid_argument for a part of no file: a count of 0, an index not below it.
void checkPart(FilePart part);

}  // namespace rectmesh::io
