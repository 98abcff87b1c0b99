/*
 * Builds a file as a list of sections whose blocks are numbered without gaps, then sizes or writes
 * it from that list. Sections are appended first, and each new one starts where the last one
 * ended, so the list stays sorted by first block. Writing picks a part's run of blocks, has the
 * ordered block writer format each by its number, and turns the blocks written into units of work
 * for the progress meter. Sizing takes a section's measure where it gives a result and formats the
 * blocks where it does not.
 */
#include <rectmesh/io/pipeline/block_plan.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include <rectmesh/io/pipeline/ordered_blocks.hpp>
#include <rectmesh/io/pipeline/progress_meter.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

void BlockPlan::text(std::string fixed) {
  Section section;
  // Read before the push, so this is the number after the last block so far.
  section.firstBlock = blocks();
  section.blockCount = 1;
  section.fixed = std::move(fixed);
  sections.push_back(std::move(section));
}

void BlockPlan::items(std::uint64_t count, std::uint64_t perBlock, Items format,
                      std::uint64_t weight) {
  // An empty Measure makes size() format these blocks to count their bytes.
  items(count, perBlock, std::move(format), Measure(), weight);
}

void BlockPlan::items(std::uint64_t count, std::uint64_t perBlock, Items format, Measure measure,
                      std::uint64_t weight) {
  if (perBlock == 0) {
    throw std::invalid_argument("BlockPlan: a block must hold at least one item");
  }
  // An empty section would share its firstBlock with the next one; without it, each start is
  // unique.
  if (count == 0) {
    return;
  }
  Section section;
  section.firstBlock = blocks();
  // Rounds up: 10 items at 4 a block make 3 blocks, the last holding 2.
  section.blockCount = (count + perBlock - 1) / perBlock;
  section.itemCount = count;
  section.perBlock = perBlock;
  section.weight = weight;
  section.format = std::move(format);
  section.measure = std::move(measure);
  sections.push_back(std::move(section));
}

std::uint64_t BlockPlan::blocks() const noexcept {
  return sections.empty() ? 0 : sections.back().firstBlock + sections.back().blockCount;
}

std::uint64_t BlockPlan::work() const noexcept { return workThrough(blocks()); }

const BlockPlan::Section& BlockPlan::sectionOf(std::uint64_t block) const noexcept {
  // The last section that starts at or before block.
  const auto after = std::upper_bound(
      sections.begin(), sections.end(), block,
      [](std::uint64_t wanted, const Section& section) { return wanted < section.firstBlock; });
  // Needs block < blocks(): the first section starts at 0, so after is then never begin().
  return *(after - 1);
}

void BlockPlan::format(std::uint64_t block, BlockBuffer& buffer) const {
  const Section& section = sectionOf(block);
  if (!section.format) {
    buffer.text(section.fixed);
    return;
  }
  // With firstBlock 1, perBlock 4 and 10 items, block 3 starts at item 8 and takes min(4, 2) = 2.
  const std::uint64_t first = (block - section.firstBlock) * section.perBlock;
  section.format(first, std::min(section.perBlock, section.itemCount - first), buffer);
}

std::uint64_t BlockPlan::workThrough(std::uint64_t written) const noexcept {
  std::uint64_t done = 0;
  for (const Section& section : sections) {
    if (section.firstBlock >= written) {
      break;
    }
    // The min caps a short last block: 10 items at 4 a block count 8 after two blocks and 10, not
    // 12, after three. Text sections have itemCount 0 and add nothing.
    const std::uint64_t items =
        std::min(section.itemCount, (written - section.firstBlock) * section.perBlock);
    done += items * section.weight;
  }
  return done;
}

FileSize BlockPlan::size() const {
  FileSize size;
  BlockBuffer buffer;
  for (const Section& section : sections) {
    if (!section.format) {
      size.bytes += section.fixed.size();
      continue;
    }
    if (section.measure) {
      if (const std::optional<FileSize> measured = section.measure()) {
        size += *measured;
        continue;
      }
    }
    // One buffer is reused, so only a block at a time is held in memory.
    for (std::uint64_t block = 0; block < section.blockCount; ++block) {
      buffer.clear();
      format(section.firstBlock + block, buffer);
      size.bytes += buffer.size();
      size.counted = true;
    }
  }
  return size;
}

std::pair<std::uint64_t, std::uint64_t> BlockPlan::blocksOf(FilePart part) const {
  checkPart(part);
  // Spread as evenly as whole blocks allow: part k begins at blocks × k / count, in 128-bit
  // arithmetic, for blocks × k may pass 2^64.
  __extension__ using Wide = unsigned __int128;
  const auto at = [this, &part](std::uint64_t index) {
    return static_cast<std::uint64_t>(Wide{blocks()} * index / part.count);
  };
  // Each part ends where the next begins, so parts neither overlap nor leave gaps: 10 blocks in 3
  // parts give 0-3, 3-6 and 6-10. With more parts than blocks, some are empty.
  return {at(part.index), at(part.index + 1)};
}

void BlockPlan::write(BlockSink& sink, const WriteOptions& options, FilePart part) const {
  // Plain variables: clang 14's lambdas do not capture structured bindings.
  const std::pair<std::uint64_t, std::uint64_t> blocks = blocksOf(part);
  const std::uint64_t begin = blocks.first;
  const std::uint64_t end = blocks.second;
  const std::uint64_t before = workThrough(begin);
  ProgressMeter meter(options.progress, workThrough(end) - before);
  std::uint64_t reported = 0;
  OrderedBlocksOptions ordered;
  // writeOrderedBlocks throws on 0 threads, so 0 becomes 1 here.
  ordered.threads = std::max(1U, options.threads);
  if (options.progress) {
    ordered.progress = [this, &meter, &reported, begin, before](std::uint64_t written,
                                                                std::uint64_t /*all*/) {
      // written counts from the part's start, so begin is added to look up the work and before is
      // taken off again. The meter takes increments, hence the difference from reported, which
      // needs no lock as this runs on the caller's thread only.
      const std::uint64_t done = workThrough(begin + written) - before;
      meter.advance(done - reported);
      reported = done;
    };
  }
  writeOrderedBlocks(
      sink, end - begin,
      [this, begin](std::uint64_t block, BlockBuffer& buffer) { format(begin + block, buffer); },
      ordered);
  sink.finish();
  meter.finish();
}

void checkPart(FilePart part) {
  // Refusing a count of 0 also keeps blocksOf from dividing by zero.
  if (part.count == 0 || part.index >= part.count) {
    throw std::invalid_argument("a file's part " + std::to_string(part.index) + " of " +
                                std::to_string(part.count) + " is no part of it");
  }
}

}  // namespace rectmesh::io
