#include <rectmesh/io/formats/hdf5_file.hpp>

#include <rectmesh/io/pipeline/worker_start.hpp>

#include <array>
#include <charconv>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace rectmesh::io::hdf5 {

namespace {

// What the error stack says, innermost call last, and the errno a failed system call left in it.
struct Stack {
  std::string text;
  int error = 0;
};

herr_t addEntry(unsigned /*depth*/, const H5E_error2_t* entry, void* data) {
  auto& stack = *static_cast<Stack*>(data);
  const std::string_view description =
      entry->desc != nullptr ? std::string_view(entry->desc) : std::string_view();
  if (!description.empty()) {
    stack.text += (stack.text.empty() ? "" : "; ") + std::string(description);
  }
  // The POSIX driver's messages read "... errno = 28, error message = '...'".
  constexpr std::string_view marker = "errno = ";
  if (const std::size_t at = description.find(marker); at != std::string_view::npos) {
    const std::string_view digits = description.substr(at + marker.size());
    int error = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), error).ec == std::errc()) {
      stack.error = error;
    }
  }
  return 0;
}

// The file's type of each value type: little-endian, as the writers' bytes are.
hid_t fileType(Type type) noexcept {
  switch (type) {
    case Type::Int64:
      return H5T_STD_I64LE;
    case Type::Int32:
      return H5T_STD_I32LE;
    case Type::UInt8:
      return H5T_STD_U8LE;
    case Type::Float64:
      break;
  }
  return H5T_IEEE_F64LE;
}

// Failures are thrown, not printed: HDF5's own report to standard error is turned off.
void quiet() {
  if (H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) {
    fail("turn off its error printing");
  }
}

Handle properties(hid_t kind, std::string_view doing) { return {H5Pcreate(kind), H5Pclose, doing}; }

// Object creation properties that record no times, so that the file's bytes are the same from
// run to run.
Handle untimed(hid_t kind) {
  Handle list = properties(kind, "create object properties");
  if (H5Pset_obj_track_times(list.id(), false) < 0) {
    fail("stop recording object times");
  }
  return list;
}

Handle simpleSpace(std::span<const hsize_t> dimensions) {
  return {H5Screate_simple(static_cast<int>(dimensions.size()), dimensions.data(), nullptr),
          H5Sclose, "create a dataspace"};
}

// Ends the library on this thread once nothing of any file is open (the caller's own HDF5 work
// included), so that its state is freed here and not by its exit handler on the main thread,
// whose own per-thread state that handler would leave behind.
void release() noexcept {
  if (H5Fget_obj_count(static_cast<hid_t>(H5F_OBJ_ALL), H5F_OBJ_ALL) == 0) {
    static_cast<void>(H5close());
  }
}

}  // namespace

void onOwnThread(const std::function<void()>& work) {
  std::exception_ptr failure;
  try {
    std::jthread thread = startWorker([&work, &failure] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      release();
    });
  } catch (const std::system_error&) {
    work();
    return;
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void fail(std::string_view doing) {
  Stack stack;
  static_cast<void>(H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, addEntry, &stack));
  static_cast<void>(H5Eclear2(H5E_DEFAULT));
  std::string message = "HDF5 cannot " + std::string(doing);
  if (!stack.text.empty()) {
    message += ": " + stack.text;
  }
  if (stack.error != 0) {
    throw std::system_error(stack.error, std::generic_category(), message);
  }
  throw std::runtime_error(message);
}

Handle::Handle(hid_t id, Closer closer, std::string_view doing) : object(id), closing(closer) {
  if (object < 0) {
    fail(doing);
  }
}

Handle::Handle(Handle&& other) noexcept
    : object(std::exchange(other.object, -1)), closing(other.closing) {}

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    if (object >= 0) {
      static_cast<void>(closing(object));
    }
    object = std::exchange(other.object, -1);
    closing = other.closing;
  }
  return *this;
}

Handle::~Handle() {
  // Closed after a failure: what the close says then adds nothing.
  if (object >= 0) {
    static_cast<void>(closing(object));
  }
}

void Handle::close(std::string_view doing) {
  const hid_t id = std::exchange(object, -1);
  if (id >= 0 && closing(id) < 0) {
    fail(doing);
  }
}

std::size_t bytesOf(Type type) noexcept {
  switch (type) {
    case Type::Int64:
    case Type::Float64:
      return 8;
    case Type::Int32:
      return 4;
    case Type::UInt8:
      break;
  }
  return 1;
}

Dataset::Dataset(Handle dataset, Type type, std::uint64_t rows, std::uint64_t columns,
                 Shape shape) noexcept
    : handle(std::move(dataset)),
      valueType(type),
      rowCount(rows),
      columnCount(columns),
      stored(shape) {}

void Dataset::writeRows(std::uint64_t first, std::span<const char> bytes) const {
  const std::uint64_t rows = bytes.size() / rowBytes();
  if (rows == 0) {
    return;
  }
  const bool table = stored == Shape::Table;
  const std::array<hsize_t, 2> start =
      table ? std::array<hsize_t, 2>{first, 0} : std::array<hsize_t, 2>{first * columnCount, 0};
  const std::array<hsize_t, 2> count = table ? std::array<hsize_t, 2>{rows, columnCount}
                                             : std::array<hsize_t, 2>{rows * columnCount, 1};
  const Handle memory = simpleSpace(std::span(count).first(table ? 2 : 1));
  const Handle file{H5Dget_space(handle.id()), H5Sclose, "read a dataset's dataspace"};
  if (H5Sselect_hyperslab(file.id(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) <
      0) {
    fail("select rows of a dataset");
  }
  if (H5Dwrite(handle.id(), fileType(valueType), memory.id(), file.id(), H5P_DEFAULT,
               bytes.data()) < 0) {
    fail("write a dataset");
  }
}

Extent Dataset::extent() const {
  if (rowCount == 0) {
    return {0, 0, rowBytes()};
  }
  const haddr_t offset = H5Dget_offset(handle.id());
  if (offset == HADDR_UNDEF) {
    fail("tell where a dataset lies in the file");
  }
  return {static_cast<std::uint64_t>(offset), rowCount, rowBytes()};
}

Group Group::group(const std::string& name) const {
  const Handle creation = untimed(H5P_GROUP_CREATE);
  return Group(
      Handle{H5Gcreate2(handle.id(), name.c_str(), H5P_DEFAULT, creation.id(), H5P_DEFAULT),
             H5Gclose, "create the group " + name});
}

Dataset Group::dataset(const std::string& name, Type type, std::uint64_t rows,
                       std::uint64_t columns, Shape shape) const {
  const bool table = shape == Shape::Table;
  const std::array<hsize_t, 2> dimensions =
      table ? std::array<hsize_t, 2>{rows, columns} : std::array<hsize_t, 2>{rows * columns, 1};
  const Handle space = simpleSpace(std::span(dimensions).first(table ? 2 : 1));
  const Handle creation = untimed(H5P_DATASET_CREATE);
  // Every row is written: nothing to fill, and the whole of it in place from the start.
  if (H5Pset_fill_time(creation.id(), H5D_FILL_TIME_NEVER) < 0 ||
      H5Pset_alloc_time(creation.id(), H5D_ALLOC_TIME_EARLY) < 0) {
    fail("set the dataset " + name + "'s allocation");
  }
  Handle dataset{H5Dcreate2(handle.id(), name.c_str(), fileType(type), space.id(), H5P_DEFAULT,
                            creation.id(), H5P_DEFAULT),
                 H5Dclose, "create the dataset " + name};
  return {std::move(dataset), type, rows, columns, shape};
}

void Group::smallDataset(const std::string& name, std::span<const std::int64_t> values) const {
  const Dataset written = dataset(name, Type::Int64, values.size());
  std::vector<char> bytes(values.size() * sizeof(std::int64_t));
  for (std::size_t k = 0; k < values.size(); ++k) {
    for (std::size_t byte = 0; byte < sizeof(std::int64_t); ++byte) {
      bytes[k * sizeof(std::int64_t) + byte] =
          static_cast<char>(static_cast<std::uint64_t>(values[k]) >> (8 * byte));
    }
  }
  written.writeRows(0, bytes);
}

void Group::attribute(const std::string& name, std::span<const std::int64_t> values) const {
  const std::array<hsize_t, 1> dimensions{values.size()};
  const Handle space = simpleSpace(dimensions);
  const Handle attribute{
      H5Acreate2(handle.id(), name.c_str(), H5T_STD_I64LE, space.id(), H5P_DEFAULT, H5P_DEFAULT),
      H5Aclose, "create the attribute " + name};
  if (H5Awrite(attribute.id(), H5T_NATIVE_INT64, values.data()) < 0) {
    fail("write the attribute " + name);
  }
}

void Group::attribute(const std::string& name, std::string_view text) const {
  const Handle type{H5Tcopy(H5T_C_S1), H5Tclose, "copy a string type"};
  if (H5Tset_size(type.id(), text.size()) < 0 || H5Tset_strpad(type.id(), H5T_STR_NULLPAD) < 0 ||
      H5Tset_cset(type.id(), H5T_CSET_ASCII) < 0) {
    fail("make the string type of " + name);
  }
  const Handle space{H5Screate(H5S_SCALAR), H5Sclose, "create a dataspace"};
  const Handle attribute{
      H5Acreate2(handle.id(), name.c_str(), type.id(), space.id(), H5P_DEFAULT, H5P_DEFAULT),
      H5Aclose, "create the attribute " + name};
  if (H5Awrite(attribute.id(), type.id(), text.data()) < 0) {
    fail("write the attribute " + name);
  }
}

File::File(const std::string& path) {
  quiet();
  const Handle creation = untimed(H5P_FILE_CREATE);
  const Handle access = properties(H5P_FILE_ACCESS, "create file access properties");
  // The oldest format that holds these files, whichever library writes them: the same bytes
  // with any HDF5 1.10 or later.
  if (H5Pset_libver_bounds(access.id(), H5F_LIBVER_EARLIEST, H5F_LIBVER_V18) < 0) {
    fail("set the file format's versions");
  }
  // A close with an object still open fails instead of leaving the file open, its last writes
  // untold.
  if (H5Pset_fclose_degree(access.id(), H5F_CLOSE_SEMI) < 0) {
    fail("set how the file closes");
  }
#if H5_VERSION_GE(1, 10, 7)
  // The temporary is this process's alone; a lock would only fail on file systems without locks.
  if (H5Pset_file_locking(access.id(), false, true) < 0) {
    fail("turn off file locking");
  }
#endif
  handle = Handle{H5Fcreate(path.c_str(), H5F_ACC_TRUNC, creation.id(), access.id()), H5Fclose,
                  "create the file"};
}

Group File::root() const {
  return Group(Handle{H5Gopen2(handle.id(), "/", H5P_DEFAULT), H5Gclose, "open the root group"});
}

std::uint64_t File::allocatedEnd() const {
  haddr_t end = 0;
  if (H5Fget_eoa(handle.id(), &end) < 0) {
    fail("tell the file's allocated end");
  }
  return static_cast<std::uint64_t>(end);
}

void File::close() {
  // Everything still open in it would keep it open: the writers close their objects first.
  if (H5Fflush(handle.id(), H5F_SCOPE_LOCAL) < 0) {
    fail("write the file");
  }
  handle.close("close the file");
}

}  // namespace rectmesh::io::hdf5
