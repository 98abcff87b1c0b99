// TEMPORARY: see materialized_adapter.hpp.

#include "materialized_adapter.hpp"

#include <exception>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/node_positions.hpp>

namespace rectmesh::io::detail {

namespace {

// A stream buffer handing full blocks to a sink, keeping what the sink threw.
class SinkStreamBuffer final : public std::streambuf {
 public:
  // The put area spans the whole 256 KiB buffer, so the sink gets its data in large blocks and not
  // a character at a time.
  explicit SinkStreamBuffer(BlockSink& target) : sink(target), buffer(std::size_t{256} << 10) {
    setp(buffer.data(), buffer.data() + buffer.size());
  }

  [[nodiscard]] std::exception_ptr failure() const noexcept { return thrown; }

 protected:
  // Called when the put area is full. A successful drain empties it, so the character that did not
  // fit can be stored at once; an eof argument asks for the drain alone.
  int_type overflow(int_type character) override {
    if (!drain()) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(character);
      pbump(1);
    }
    return traits_type::not_eof(character);
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  // Hands the pending characters to the sink and empties the put area. After one failure it
  // refuses every later call, so the sink is not written to again and the first exception is the
  // one kept.
  bool drain() {
    if (thrown) {
      return false;
    }
    try {
      sink.write({pbase(), static_cast<std::size_t>(pptr() - pbase())});
    } catch (...) {
      // A std::ostream turns an exception from its buffer into badbit by default, which would lose
      // the sink's own error.
      thrown = std::current_exception();
      return false;
    }
    setp(buffer.data(), buffer.data() + buffer.size());
    return true;
  }

  BlockSink& sink;
  std::vector<char> buffer;
  std::exception_ptr thrown;
};

}  // namespace

void writeMaterialized(BlockSink& sink, Format format, const MeshSource& source,
                       const WriteOptions& options) {
  // Checked before the mesh is built, so a grid beyond the format's limits costs no memory.
  requireWithinLimits(format, source.rows(), source.columns());
  const StructuredGrid* const grid = source.grid();
  if (grid == nullptr) {
    throw std::invalid_argument("writeMesh: this format takes only a GridSource for now");
  }
  const ElementMesh<QuadCell> mesh = grid->mesh<QuadCell>();
  const std::vector<Point> positions = rectmesh::nodePositions(mesh, grid->geometry());
  const BoundarySets boundary = boundarySets(mesh);
  SinkStreamBuffer buffer(sink);
  std::ostream out(&buffer);
  try {
    writeMesh(out, format, MeshData{mesh, positions, &boundary}, options);
  } catch (const std::exception&) {
    // The writer's exception may only report the broken stream, so the sink's own error, the
    // cause, takes precedence.
    if (buffer.failure()) {
      std::rethrow_exception(buffer.failure());
    }
    throw;
  }
  // The writer can also return normally after a sink failure, since a stream reports it only
  // through its state.
  if (buffer.failure()) {
    std::rethrow_exception(buffer.failure());
  }
  sink.finish();
}

}  // namespace rectmesh::io::detail
