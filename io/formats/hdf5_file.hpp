#pragma once

// Internal to the library (not installed): the little of HDF5's C API the HDF5 writers use, each
// object a handle that closes it, each failure an exception.

#include <hdf5.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <rectmesh/io/formats/array_places.hpp>

namespace rectmesh::io::hdf5 {

/// Runs work, every HDF5 call of a file from its creation to its close, on a thread of its own and
/// rethrows what it throws: HDF5 (a thread-safe build) keeps per-thread state, its error stack and
/// call context, that it frees only when the thread ends. On the caller's thread when the system
/// starts no thread (std::system_error).
void onOwnThread(const std::function<void()>& work);

/// Throws for the HDF5 call that failed, doing saying what it did ("create the file"), with
/// HDF5's error stack in what(): std::system_error with the errno a failed write or open reports
/// (a full disk, a file too large), std::runtime_error otherwise.
[[noreturn]] void fail(std::string_view doing);

/// An HDF5 identifier, closed by the destructor (with the close function of its kind); -1 for
/// none. Move only.
class Handle {
 public:
  using Closer = herr_t (*)(hid_t);

  Handle() noexcept = default;
  /// Takes id, which must be valid (>= 0) or the call that made it failed: then throws for doing.
  Handle(hid_t id, Closer closer, std::string_view doing);
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept;
  Handle& operator=(Handle&& other) noexcept;
  ~Handle();

  [[nodiscard]] hid_t id() const noexcept { return object; }

  /// Closes it now; throws for doing when the close fails (a file whose last writes fail then).
  void close(std::string_view doing);

 private:
  hid_t object = -1;
  Closer closing = nullptr;
};

/// A dataset's or an attribute's element type, as the file stores it: the little-endian types
/// the writers hold their values in, so that their bytes are written as they are.
enum class Type : std::uint8_t { Int64, Int32, UInt8, Float64 };

/// Bytes of one value of type.
[[nodiscard]] std::size_t bytesOf(Type type) noexcept;

/// How a dataset of rows × columns values is stored: as a table of that shape, or as one array
/// of rows · columns values (VTKHDF's connectivity), written by rows all the same.
enum class Shape : std::uint8_t { Table, Flat };

/// Where a dataset's values lie in its file (a contiguous dataset, allocated when it was made).
using Extent = detail::ArrayPlace;

/// A dataset of rows of a fixed number of values: written through HDF5 a run of rows at a time,
/// or by whoever writes its extent's bytes into the file once HDF5 has closed it.
class Dataset {
 public:
  Dataset(Handle dataset, Type type, std::uint64_t rows, std::uint64_t columns,
          Shape shape) noexcept;

  [[nodiscard]] std::uint64_t rows() const noexcept { return rowCount; }
  /// Bytes of a row.
  [[nodiscard]] std::uint64_t rowBytes() const noexcept { return columnCount * bytesOf(valueType); }

  /// Writes rows first .. first + bytes.size() / rowBytes() - 1 from bytes, each value
  /// little-endian as the dataset's type.
  void writeRows(std::uint64_t first, std::span<const char> bytes) const;

  /// Where its values lie in the file, which HDF5 leaves unwritten unless writeRows writes them.
  [[nodiscard]] Extent extent() const;

 private:
  Handle handle;
  Type valueType;
  std::uint64_t rowCount;
  std::uint64_t columnCount;
  Shape stored;
};

/// A group of the file, and the file's root group.
class Group {
 public:
  explicit Group(Handle group) noexcept : handle(std::move(group)) {}

  /// A group under this one, recording no times (as every object of these files).
  [[nodiscard]] Group group(const std::string& name) const;

  /// A contiguous dataset of rows × columns values, stored as shape says (a 1-D array of rows
  /// values by default), allocated now and never filled: the writer writes every row.
  [[nodiscard]] Dataset dataset(const std::string& name, Type type, std::uint64_t rows,
                                std::uint64_t columns = 1, Shape shape = Shape::Flat) const;

  /// A dataset holding values, written now.
  void smallDataset(const std::string& name, std::span<const std::int64_t> values) const;

  /// An attribute of values (a 1-D array).
  void attribute(const std::string& name, std::span<const std::int64_t> values) const;

  /// An attribute of text, a fixed-length ASCII string padded with nulls, as h5py writes a
  /// numpy bytes string.
  void attribute(const std::string& name, std::string_view text) const;

 private:
  Handle handle;
};

/// An HDF5 file made anew at a path, written and closed by this process alone: its bytes depend
/// on what is written only (no object times, fixed format versions, no locking).
class File {
 public:
  /// Creates (or truncates) the file at path.
  explicit File(const std::string& path);

  [[nodiscard]] Group root() const;

  /// The end of what the file has allocated so far, in bytes: its length once closed.
  [[nodiscard]] std::uint64_t allocatedEnd() const;

  /// Flushes and closes it; throws when the last writes fail.
  void close();

 private:
  Handle handle;
};

}  // namespace rectmesh::io::hdf5
