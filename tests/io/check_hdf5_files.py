"""rectmesh-grid's HDF5 files read back by the readers their users have: h5py's arrays of the
VTKHDF file equal to our binary VTU's as meshio reads it, VTK's vtkHDFReader giving what its XML
reader gives for that VTU, and the XDMF file's heavy data holding the same cells and points with
every side's faces tagged by the side's number; for every cell type, a rectangle and a box. The
files are the same byte for byte with 1 and 3 threads and from one run to the next.

  check_hdf5_files.py RECTMESH_GRID

Run by /usr/bin/python3, whose Debian modules (python3-h5py, python3-meshio, python3-vtk9,
python3-numpy) it needs.
"""

import pathlib
import subprocess
import sys
import tempfile

from check_helpers import Failure, expect, expect_equal, need, report

np = need("numpy", "python3-numpy")
h5py = need("h5py", "python3-h5py")
meshio = need("meshio", "python3-meshio")
vtk = need("vtk", "python3-vtk9")
numpy_support = need("vtk.util.numpy_support", "python3-vtk9")

# Each cell type on a graded mesh numbered its own way: sizes as the command line takes them.
CASES = [
    ("quad", ["3", "4"], ["--rule", "columns", "--grade", "1.2,0.9"]),
    ("triangle", ["3", "4"], ["--grade", "1.1,1.3"]),
    ("quad9", ["2", "3"], ["--rule", "columns"]),
    ("hexahedron", ["2", "3", "4"], ["--rule", "zxy", "--grade", "1.1,1,0.8"]),
    ("tetra", ["2", "2", "3"], ["--rule", "yzx"]),
    ("hexahedron27", ["2", "1", "2"], ["--grade", "1,1.2,1"]),
]
# Bottom y low, right x high, top y high, left x low, back z low, front z high: (axis, high).
SIDES = {1: (1, False), 2: (0, True), 3: (1, True), 4: (0, False), 5: (2, False), 6: (2, True)}


def run(grid, arguments):
    done = subprocess.run([grid, *arguments, "--quiet"], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"rectmesh-grid {' '.join(arguments)}: exit {done.returncode}: {done.stderr}")


def vtk_arrays(output):
    """Points, connectivity, offsets, types and the named point and cell arrays of a VTK grid."""
    array = numpy_support.vtk_to_numpy
    cells = output.GetCells()
    result = {
        "points": array(output.GetPoints().GetData()),
        "connectivity": array(cells.GetConnectivityArray()),
        "offsets": array(cells.GetOffsetsArray()),
        "types": array(output.GetCellTypesArray()),
    }
    for kind, data in (("point", output.GetPointData()), ("cell", output.GetCellData())):
        for k in range(data.GetNumberOfArrays()):
            result[f"{kind} {data.GetArrayName(k)}"] = array(data.GetArray(k))
    return result


def read_with(reader, path):
    reader.SetFileName(str(path))
    reader.Update()
    return vtk_arrays(reader.GetOutput())


def expect_same(actual, expected, what):
    actual, expected = np.asarray(actual), np.asarray(expected)
    expect(actual.shape == expected.shape and np.array_equal(actual, expected),
           f"{what}: read {actual.shape} {actual.ravel()[:12]}, the VTU holds "
           f"{expected.shape} {expected.ravel()[:12]}")


def check_vtkhdf(path, vtu, label):
    mesh = meshio.read(vtu)
    block = mesh.cells[0].data
    corners = block.shape[1]
    with h5py.File(path, "r") as file:
        root = file["VTKHDF"]
        expect_equal(list(root.attrs["Version"]), [1, 0], f"{label}: Version")
        kind = root.attrs.get_id("Type").get_type()
        expect(not kind.is_variable_str(), f"{label}: Type is a variable-length string")
        expect_equal(root.attrs["Type"], b"UnstructuredGrid", f"{label}: Type")
        expect_equal(list(root["NumberOfPoints"][:]), [len(mesh.points)], f"{label}: points")
        expect_equal(list(root["NumberOfCells"][:]), [len(block)], f"{label}: cells")
        expect_equal(list(root["NumberOfConnectivityIds"][:]), [block.size], f"{label}: ids")
        for name, dtype in (("Points", "<f8"), ("Connectivity", "<i8"), ("Offsets", "<i8"),
                            ("Types", "|u1"), ("PointData/node", "<i8"),
                            ("CellData/element", "<i8")):
            expect_equal(root[name].dtype.str, dtype, f"{label}: {name}'s type")
        expect_same(root["Points"][:], mesh.points, f"{label}: Points")
        expect_same(root["Connectivity"][:], block.ravel(), f"{label}: Connectivity")
        expect_same(root["Offsets"][:], np.arange(len(block) + 1) * corners, f"{label}: Offsets")
        expect_same(root["PointData/node"][:], mesh.point_data["node"], f"{label}: node")
        expect_same(root["CellData/element"][:], mesh.cell_data["element"][0],
                    f"{label}: element")
    # VTK's own readers of both files give the same grid, array for array.
    from_hdf = read_with(vtk.vtkHDFReader(), path)
    from_xml = read_with(vtk.vtkXMLUnstructuredGridReader(), vtu)
    expect_equal(sorted(from_hdf), sorted(from_xml), f"{label}: vtkHDFReader's arrays")
    for name, values in from_xml.items():
        expect_same(from_hdf[name], values, f"{label}: vtkHDFReader's {name}")


def check_xdmf(path, vtu, label):
    mesh = meshio.read(vtu)
    block = mesh.cells[0].data
    dimension = 3 if mesh.cells[0].type in ("hexahedron", "tetra", "hexahedron27") else 2
    text = path.read_text()
    expect(f'Format="HDF">{path.stem}.h5:/Mesh/mesh/topology<' in text,
           f"{label}: the XDMF file does not name {path.stem}.h5 by its own name")
    with h5py.File(path.with_suffix(".h5"), "r") as file:
        expect_same(file["Mesh/mesh/topology"][:], block, f"{label}: topology")
        expect_same(file["Mesh/mesh/geometry"][:], mesh.points[:, :dimension], f"{label}: geometry")
        faces = file["MeshTags/facet_tags/topology"][:]
        values = file["MeshTags/facet_tags/Values"][:].ravel()
    expect_equal(sorted(set(values.tolist())), list(range(1, 2 * dimension + 1)),
                 f"{label}: the sides tagged")
    expect_equal(len(faces), len(values), f"{label}: faces and values")
    low, high = mesh.points.min(axis=0), mesh.points.max(axis=0)
    # Every face lies on the side its value names, and is a face of a cell: its nodes are a
    # cell's; no face is tagged twice.
    cell_nodes = [set(cell.tolist()) for cell in block]
    node_cells = {}
    for k, cell in enumerate(cell_nodes):
        for node in cell:
            node_cells.setdefault(node, set()).add(k)
    seen = set()
    for face, value in zip(faces, values):
        axis, upper = SIDES[int(value)]
        plane = high[axis] if upper else low[axis]
        expect(np.all(mesh.points[face, axis] == plane),
               f"{label}: a face tagged {value} is off its side: {face.tolist()}")
        owners = set.intersection(*(node_cells[int(node)] for node in face))
        expect(len(owners) == 1, f"{label}: the face {face.tolist()} is no cell's own face")
        key = frozenset(face.tolist())
        expect(key not in seen, f"{label}: the face {face.tolist()} is tagged twice")
        seen.add(key)
    # As many faces as the sides' boundary has: every boundary face of the cells, once.
    counts = {}
    for cell in block:
        for face in cell_faces(mesh.cells[0].type, cell):
            counts[face] = counts.get(face, 0) + 1
    boundary = {face for face, count in counts.items() if count == 1}
    expect_equal(len(seen), len(boundary), f"{label}: the tagged faces")


# The corners of each face of a cell, in meshio's (VTK's) order, as sets: enough to tell which
# faces two cells share.
FACE_CORNERS = {
    "quad": [(0, 1), (1, 2), (2, 3), (3, 0)],
    "quad9": [(0, 1), (1, 2), (2, 3), (3, 0)],
    "triangle": [(0, 1), (1, 2), (2, 0)],
    "hexahedron": [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6),
                   (3, 0, 4, 7)],
    "tetra": [(0, 1, 2), (0, 1, 3), (1, 2, 3), (2, 0, 3)],
}
FACE_CORNERS["hexahedron27"] = FACE_CORNERS["hexahedron"]


def cell_faces(kind, cell):
    return [frozenset(int(cell[k]) for k in corners) for corners in FACE_CORNERS[kind]]


def main():
    grid = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        for cells, sizes, options in CASES:
            label = f"{cells} {' x '.join(sizes)}"
            base = [*sizes, "--cells", cells, *options]
            try:
                vtu = folder / f"{cells}.vtu"
                run(grid, [*base, "--binary", "-o", str(vtu)])
                files = {}
                for threads in ("1", "3", "again"):
                    run_folder = folder / cells / threads
                    run_folder.mkdir(parents=True)
                    count = "1" if threads == "again" else threads
                    run(grid, [*base, "--threads", count, "-o", str(run_folder / "m.vtkhdf"),
                               "-o", str(run_folder / "m.xdmf")])
                    files[threads] = [(run_folder / name).read_bytes()
                                      for name in ("m.vtkhdf", "m.xdmf", "m.h5")]
                for other in ("3", "again"):
                    for k, name in enumerate(("m.vtkhdf", "m.xdmf", "m.h5")):
                        expect(files[other][k] == files["1"][k],
                               f"{label}: {name} of run {other} differs from the first's")
                check_vtkhdf(folder / cells / "1" / "m.vtkhdf", vtu, label)
                check_xdmf(folder / cells / "1" / "m.xdmf", vtu, label)
            except Failure as failure:
                failures.append(failure)
    return report(failures, "FAILED")


if __name__ == "__main__":
    sys.exit(main())
