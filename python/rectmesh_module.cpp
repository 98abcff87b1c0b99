// The rectmesh module: a grid described by its sizes, its arrays made in C++ into memory numpy
// owns, and written by the library's writers with the GIL released.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <Python.h>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_file.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/version.hpp>

#include "grid_request.hpp"
#include "mesh_arrays.hpp"
#include "thread_budget.hpp"

namespace py = pybind11;

namespace rectmesh::python {

namespace {

// A grid and the arrays already made of it: each is made once, on first use, and handed out
// read-only, so that every caller may share it.
class Grid {
 public:
  // Takes the description only, so constructing a Grid costs the same for a 2 x 3 mesh as for a
  // huge one; the three array members start as null handles.
  explicit Grid(AnyMesh described) : mesh(std::move(described)) {}

  [[nodiscard]] const AnyMesh& described() const noexcept { return mesh; }

  // Returns the same numpy array on each call once it is stored. It is not const because it may
  // fill pointArray.
  [[nodiscard]] py::object points() {
    // A default-constructed py::object holds a null pointer and tests false, which is how "not
    // made yet" is told from a stored array. If readOnly throws, the member stays null and the
    // next call tries again.
    if (!pointArray) {
      pointArray = readOnly(nodePoints, {nodeCount(mesh), 3}, py::dtype::of<double>());
    }
    return pointArray;
  }

  [[nodiscard]] py::object cells() {
    if (!cellArray) {
      // The shape must agree with what elementCells allocates, which is elementCount times
      // nodesPerElement values of 64 bits. The array is laid over that memory unchecked, so a
      // change to one needs the same change to the other.
      cellArray = readOnly(elementCells,
                           {elementCount(mesh), static_cast<py::ssize_t>(nodesPerElement(mesh))},
                           py::dtype::of<std::int64_t>());
    }
    return cellArray;
  }

  // Builds the dict on the first call from sideArrays, then hands out shallow copies. Unlike the
  // points and cells, these values are copied into arrays numpy allocates itself, and the GIL is
  // held throughout.
  [[nodiscard]] py::object sides() {
    if (!sideSets) {
      py::dict sets;
      // sideArrays returns a side's faces as one flat list, so the nodes per face are needed to
      // recover the rows: 6 values with 2 nodes per face become an array of shape (3, 2).
      const std::size_t faceNodes = std::visit(
          [](const auto& described) { return cellInfo(described.cellType()).faceNodeCount; }, mesh);
      for (SideArray& side : sideArrays(mesh)) {
        py::array_t<std::int64_t> faces({static_cast<py::ssize_t>(side.faces.size() / faceNodes),
                                         static_cast<py::ssize_t>(faceNodes)});
        std::copy(side.faces.begin(), side.faces.end(), faces.mutable_data());
        // This has to follow the copy above, since mutable_data() throws on an array that is not
        // writeable.
        faces.attr("flags").attr("writeable") = false;
        sets[py::str(std::string(side.name))] = std::move(faces);
      }
      // Stored only when every side is in the dict, so an exception in the loop leaves no partial
      // dict behind for later calls.
      sideSets = std::move(sets);
    }
    // A copy of the dict, not of its arrays: a caller that changes it changes no other's.
    return sideSets.attr("copy")();
  }

 private:
  using Fill = ArrayStorage (*)(const AnyMesh&, unsigned);

  // An array of shape made by fill on the machine's cores without the GIL, owned by numpy
  // through a capsule: no copy, and not writable.
  [[nodiscard]] py::object readOnly(Fill fill, std::array<py::ssize_t, 2> shape,
                                    const py::dtype& type) const {
    // Declared outside the inner block so that the memory outlives it: the fill runs without the
    // GIL, while the capsule and the array below are Python objects and need it back.
    ArrayStorage storage;
    {
      // Nothing in this block may touch a Python object. The destructor takes the GIL again even
      // when fill throws, so the exception reaches pybind11 with it held.
      const py::gil_scoped_release released;
      storage = fill(mesh, grid::defaultThreads());
    }
    void* const memory = storage.get();
    // A capsule's destructor is a plain function pointer and can carry no captured state, so the
    // huge flag is settled here by choosing between two lambdas. The flag must match the
    // allocation, because aligned memory has to be freed by the aligned operator delete.
    const py::capsule owner =
        storage.get_deleter().huge
            ? py::capsule(memory, [](void* data) { releaseArray(data, true); })
            : py::capsule(memory, [](void* data) { releaseArray(data, false); });
    // Ownership moves only now that the capsule exists. Had its construction thrown, storage would
    // still free the memory; without the release it would be freed twice.
    static_cast<void>(storage.release());
    // Byte steps for row-major order: a row is shape[1] values long. Points of 8-byte doubles with
    // 3 columns give strides of 24 and 8.
    const std::array<py::ssize_t, 2> strides{shape[1] * type.itemsize(), type.itemsize()};
    // Passing owner as the base makes numpy use the memory in place and keep a reference to the
    // capsule. The memory is therefore freed when the last array or view on it goes, which may be
    // after the Grid itself has gone.
    py::array array(type, shape, strides, memory, owner);
    array.attr("flags").attr("writeable") = false;
    return array;
  }

  AnyMesh mesh;
  // These three are null until first use. Each holds a reference of its own, so an array stays
  // alive with the Grid even when no caller keeps it.
  py::object pointArray;
  py::object cellArray;
  py::object sideSets;
};

// A size in decimal, as rectmesh-grid reads it, so that a value beyond 64 bits is refused in its
// words. Any integer is one (numpy's too, through __index__); anything else a TypeError.
std::string decimal(const py::handle& value) {
  // PyNumber_Index returns a new reference, which is stolen here so that it is dropped once, or
  // null with a Python error set. A float such as 3.0 has no __index__ and is refused.
  const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    // Picks up the error PyNumber_Index left pending and carries it through C++ back to Python.
    throw py::error_already_set();
  }
  return py::str(index).cast<std::string>();
}

// The constructor behind Grid(...): it gathers the arguments into a GridRequest and leaves the
// checks of their values to describedMesh. The std::invalid_argument and std::length_error that
// one throws become ValueError through pybind11's own translation.
Grid makeGrid(const py::object& rows, const py::object& columns, const py::object& layers,
              std::optional<std::vector<double>> box, std::optional<std::vector<double>> grade,
              std::optional<std::string> rule, std::optional<std::string> cells) {
  GridRequest request;
  request.rows = decimal(rows);
  request.columns = decimal(columns);
  // None leaves the optional empty, which asks for a rectangle; a value, even 0, is passed on as
  // text for describedMesh to judge.
  if (!layers.is_none()) {
    request.layers = decimal(layers);
  }
  request.box = std::move(box);
  request.grade = std::move(grade);
  request.rule = std::move(rule);
  request.cells = std::move(cells);
  return Grid(describedMesh(request));
}

void write(const Grid& grid, const py::object& file, std::optional<std::string> format, bool binary,
           std::optional<std::int64_t> threads, std::optional<std::int64_t> parts,
           std::optional<std::int64_t> ghostLayers) {
  // os.fsdecode takes str, bytes or a path object such as pathlib.Path and raises TypeError for
  // anything else.
  const auto path = py::module_::import("os").attr("fsdecode")(file).cast<std::string>();
  const WriteRequest request{std::move(format), binary, threads, parts, ghostLayers};
  // Checked while the GIL is still held and before a writer is called, so a refused option leaves
  // the file alone.
  const CheckedWrite checked = checkedWrite(grid.described(), path, request);
  io::WriteOptions options;
  options.binary = checked.binary;
  options.threads = checked.threads;
  // The grid is the caller's argument: it outlives the call, and nothing here touches Python.
  const py::gil_scoped_release released;
  std::visit(
      [&](const auto& mesh) {
        // Only a .pvtu has pieces above 0; any other format goes to the single-file writer.
        if (checked.pieces > 0) {
          io::AtomicFileSet files;
          io::writePieceSet(path, mesh, checked.pieces, options, files, path, checked.ghostLayers);
          // Reached only when writePieceSet has returned; an exception from it skips the commit.
          files.commit();
        } else {
          io::writeFile(path, checked.format, io::StructuredSource(mesh), options);
        }
      },
      grid.described());
}

// Builds two cell blocks, the mesh's cells and then the faces of all sides joined, with index sets
// that pick each side out of the second. The Grid is not const because points(), cells() and
// sides() may have to make their arrays.
py::object toMeshio(Grid& grid) {
  py::module_ meshio;
  try {
    meshio = py::module_::import("meshio");
  } catch (py::error_already_set& error) {
    // ModuleNotFoundError is a subclass of ImportError and matches too. Any other error raised
    // while meshio loads is passed on unchanged.
    if (!error.matches(PyExc_ImportError)) {
      throw;
    }
    throw py::import_error("Grid.to_meshio needs meshio: install Debian's python3-meshio");
  }
  const py::module_ numpy = py::module_::import("numpy");
  const CellType type =
      std::visit([](const auto& mesh) { return mesh.cellType(); }, grid.described());
  const py::dict sides(grid.sides());
  py::list faces;
  py::dict sets;
  // The row in the joined face block where the current side begins. With sides of 3 and 2 faces,
  // the first set holds 0 to 2, the second 3 and 4, and the next side starts at 5.
  std::int64_t first = 0;
  for (const auto& [name, side] : sides) {
    const auto count = side.attr("shape").cast<py::tuple>()[0].cast<std::int64_t>();
    faces.append(side);
    py::list blocks;
    // meshio wants one index array per cell block in every set, in block order. A side has no
    // members in the first block, hence the empty array before its own range.
    blocks.append(numpy.attr("empty")(0, "int64"));
    blocks.append(numpy.attr("arange")(first, first + count, 1, "int64"));
    sets[name] = blocks;
    first += count;
  }
  py::list cells;
  cells.append(py::make_tuple(std::string(cellInfo(type).name), grid.cells()));
  // The faces are joined in the order the loop appended them, which is what the ranges in sets
  // count on. All sides have the same number of nodes per face, so their rows fit together.
  cells.append(py::make_tuple(std::string(cellInfo(cellInfo(type).faceType).name),
                              numpy.attr("concatenate")(faces)));
  return meshio.attr("Mesh")(grid.points(), cells, py::arg("cell_sets") = sets);
}

std::string representation(const Grid& grid) {
  return std::visit(
      [](const auto& mesh) {
        std::string text =
            "rectmesh.Grid(" + std::to_string(mesh.rows()) + ", " + std::to_string(mesh.columns());
        // Decided at compile time, so layers() is asked only of the box type. A box reads, for
        // example, rectmesh.Grid(2, 3, 4, rule='xyz', cells='hexahedron').
        if constexpr (std::decay_t<decltype(mesh)>::dimension == 3) {
          text += ", " + std::to_string(mesh.layers());
        }
        // The rule is the order the mesh reports. The domain box and grading are left out, so
        // grids that differ only in those print alike.
        return text + ", rule='" + std::string(axisOrderName(mesh.order())) + "', cells='" +
               std::string(cellInfo(mesh.cellType()).name) + "')";
      },
      grid.described());
}

// A file that could not be written as the OSError of its errno (FileNotFoundError and so on),
// its filename the file's; one that failed without an errno as a plain OSError.
void raiseFileError(const io::FileError& error) {
  const std::string what = error.what();
  const std::string prefix = error.path() + ": ";
  // Python adds the filename when it prints an OSError, so a leading path is cut to avoid showing
  // it twice: "out.vtu: No such file or directory" for out.vtu becomes "No such file or
  // directory".
  const std::string reason = what.starts_with(prefix) ? what.substr(prefix.size()) : what;
  if (!error.code()) {
    PyErr_SetString(PyExc_OSError, what.c_str());
    return;
  }
  // Calling OSError with an errno, a reason and a filename lets Python pick the subclass, such as
  // FileNotFoundError for ENOENT. PyExc_OSError is a borrowed global, so it is borrowed here and
  // not stolen.
  const py::object instance =
      py::reinterpret_borrow<py::object>(PyExc_OSError)(error.code().value(), reason, error.path());
  // The type is read from the instance, since it may be a subclass of OSError. This only sets the
  // Python error; pybind11 then returns it to the caller.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
}

}  // namespace

}  // namespace rectmesh::python

PYBIND11_MODULE(rectmesh, module) {
  using rectmesh::python::Grid;
  module.doc() =
      "Structured rectangle and box meshes of the rectmesh library: numpy arrays made in C++ "
      "without copies, meshio meshes, and the files rectmesh-grid writes.";
  module.attr("__version__") = rectmesh::VersionString;

  // pybind11 takes the exception by value.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  py::register_exception_translator([](std::exception_ptr failure) {
    // An exception other than FileError leaves this function again when rethrown, and pybind11
    // then offers it to the translators registered earlier, its own standard ones among them.
    try {
      if (failure) {
        std::rethrow_exception(failure);
      }
    } catch (const rectmesh::io::FileError& error) {
      rectmesh::python::raiseFileError(error);
    }
  });

  py::class_<Grid>(module, "Grid",
                   "A rectangle of rows x columns cells or, given layers, a box of rows x columns "
                   "x layers cells: a description, cheap to make whatever its size. Its nodes, "
                   "cells and sides are made on first use.")
      .def(py::init(&rectmesh::python::makeGrid), py::arg("rows"), py::arg("columns"),
           py::arg("layers") = py::none(), py::kw_only(), py::arg("box") = py::none(),
           py::arg("grade") = py::none(), py::arg("rule") = py::none(),
           py::arg("cells") = py::none(),
           "rows cells along y, columns along x and, for a box, layers along z, as "
           "rectmesh-grid's ROWS COLUMNS LAYERS. box: the domain, (x0, y0, x1, y1) or a box's "
           "(x0, y0, z0, x1, y1, z1); unit cells by default. grade: each cell gx, gy (and gz) "
           "times as wide as the one before, (gx, gy) or (gx, gy, gz); 1 by default. rule: the "
           "node numbering, 'rows' (the default), 'columns' or 'narrowest'; a box's axis order "
           "'xyz' (the default), 'xzy', 'yxz', 'yzx', 'zxy', 'zyx' or 'narrowest'. cells: "
           "'quad' (the default), 'triangle' or 'quad9'; a box's 'hexahedron' (the default), "
           "'tetra' or 'hexahedron27'.\n\n"
           "Raises ValueError with rectmesh-grid's message, naming its option, for a value the "
           "program refuses.")
      .def_property_readonly("points", &Grid::points,
                             "The nodes' positions: a read-only numpy array (N, 3) of float64, "
                             "row k node k + 1's x, y, z (z = 0 in the plane). Made once on the "
                             "machine's cores, into memory numpy owns: no copy.")
      .def_property_readonly("cells", &Grid::cells,
                             "The elements' nodes: a read-only numpy array (M, corners) of int64, "
                             "row e the indices from 0 of element e + 1's nodes in VTK's order "
                             "(index k is row k of points). Made once on the machine's cores, "
                             "into memory numpy owns: no copy.")
      .def_property_readonly("sides", &Grid::sides,
                             "The domain's sides: a dict from 'bottom', 'right', 'top', 'left' "
                             "(and a box's 'back', 'front') to a read-only int64 array of their "
                             "faces (edges in the plane), a row each, its nodes from 0 in the "
                             "order whose normal points out of the domain.")
      .def_property_readonly(
          "bandwidth",
          [](const Grid& grid) {
            return std::visit([](const auto& mesh) { return mesh.bandwidth(); }, grid.described());
          },
          "The largest difference between two node numbers of one element.")
      .def_property_readonly(
          "profile",
          [](const Grid& grid) {
            const std::string digits =
                std::visit([](const auto& mesh) { return mesh.profileDigits(); }, grid.described());
            // The profile arrives as decimal text and Python's int parses it, so a value too large
            // for any C++ integer type keeps all its digits.
            return py::int_(py::str(digits));
          },
          "The sum over the nodes of each one's number less the smallest it shares an element "
          "with, exact at any size (an int beyond 64 bits when it must be).")
      .def_property_readonly(
          "rule",
          [](const Grid& grid) {
            return std::string(rectmesh::axisOrderName(
                std::visit([](const auto& mesh) { return mesh.order(); }, grid.described())));
          },
          "The node numbering: 'rows' or 'columns', or a box's axis order ('xyz' ...); "
          "'narrowest' gives the order it chose.")
      .def_property_readonly(
          "cell_type",
          [](const Grid& grid) {
            return std::string(
                rectmesh::cellInfo(
                    std::visit([](const auto& mesh) { return mesh.cellType(); }, grid.described()))
                    .name);
          },
          "The cells' meshio name: 'quad', 'triangle', 'quad9', 'hexahedron', 'tetra' or "
          "'hexahedron27'.")
      .def("write", &rectmesh::python::write, py::arg("path"), py::arg("format") = py::none(),
           py::arg("binary") = false, py::arg("threads") = py::none(),
           py::arg("parts") = py::none(), py::arg("ghost_layers") = py::none(),
           "Writes the mesh to path with the library's writers, streamed and complete or "
           "untouched: the same bytes as rectmesh-grid -o path with the same options. format: "
           "'vtu', 'vtk', 'msh', 'msh2', 'inp' or 'svg', in any case; by default the extension "
           "says it. A .pvtu is written as parts VTU pieces beside it (1 by default), each grown "
           "by ghost_layers layers of cells marked in a vtkGhostType array (0 by default). "
           "binary: "
           "the binary form of VTU, legacy VTK or MSH 4.1. threads: threads that format the "
           "file, the machine's cores by default; the bytes are the same whatever their "
           "number. The GIL is released while it writes.\n\n"
           "Raises ValueError with rectmesh-grid's message for an option the program refuses "
           "(a format that does not exist among them), and OSError naming the file when it "
           "cannot be written; the file is then as it was.")
      .def("to_meshio", &rectmesh::python::toMeshio,
           "A meshio.Mesh of the points and two cell blocks: the cells, then every side's faces "
           "in side order, with a cell set for each side naming its faces. Shares the points "
           "and cells arrays. Needs meshio (Debian's python3-meshio).")
      .def("__repr__", &rectmesh::python::representation,
           "The grid's sizes, its numbering and its cells: rectmesh.Grid(2, 3, rule='rows', "
           "cells='quad').");
}
