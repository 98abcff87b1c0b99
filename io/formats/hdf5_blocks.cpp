#include <rectmesh/io/formats/hdf5_blocks.hpp>

#include <algorithm>
#include <span>
#include <vector>

#include <rectmesh/io/block_sink.hpp>

namespace rectmesh::io::hdf5 {

namespace {

std::uint64_t rowsPerBlock(const Dataset& dataset) noexcept {
  return std::max<std::uint64_t>(1, BlockBytes / dataset.rowBytes());
}

// Takes the plan's blocks in order and writes each where it belongs: the rows after the last
// written of the dataset being filled, the next dataset with rows once it is full.
class RowSink final : public BlockSink {
 public:
  explicit RowSink(std::span<const DatasetRows> datasets) : all(datasets) { skipFull(); }

  void write(std::span<const char> block) override {
    const Dataset& dataset = *all[current].dataset;
    dataset.writeRows(next, block);
    next += block.size() / dataset.rowBytes();
    skipFull();
  }

  void finish() override {}

 private:
  void skipFull() noexcept {
    while (current < all.size() && next >= all[current].dataset->rows()) {
      ++current;
      next = 0;
    }
  }

  std::span<const DatasetRows> all;
  std::size_t current = 0;
  std::uint64_t next = 0;
};

}  // namespace

void writeRows(std::span<const DatasetRows> datasets, const WriteOptions& options) {
  BlockPlan plan;
  for (const DatasetRows& rows : datasets) {
    // A dataset without rows has no block, as RowSink skips it.
    plan.items(rows.dataset->rows(), rowsPerBlock(*rows.dataset), rows.format);
  }
  RowSink sink(datasets);
  plan.write(sink, options);
}

}  // namespace rectmesh::io::hdf5
