"""The rectmesh module against rectmesh-grid: its arrays against the program's files read by
meshio, its figures against the program's summary, its sides by position and outward normal,
write() against the program's bytes, and every refusal against the program's message.

Run by run_tests.py, which puts the module on the path and names the program in
RECTMESH_GRID_PROGRAM.
"""

import errno
import gc
import os
import pathlib
import subprocess
import sys
import threading

import meshio
import numpy as np
import pytest

import rectmesh

PROGRAM = os.environ["RECTMESH_GRID_PROGRAM"]
SIDES = ("bottom", "right", "top", "left", "back", "front")
# Each side's axis (0 x, 1 y, 2 z) and end (0 the lower, 1 the upper).
PLANES = {"bottom": (1, 0), "right": (0, 1), "top": (1, 1), "left": (0, 0), "back": (2, 0),
          "front": (2, 1)}
# Nodes of each cell type's faces, and how many of them are corners.
FACE_NODES = {"quad": (2, 2), "triangle": (2, 2), "quad9": (3, 2), "hexahedron": (4, 4),
              "tetra": (3, 3), "hexahedron27": (9, 4)}


def spelled(value):
    """A number as a command line gives it."""
    return str(value) if isinstance(value, int) else repr(value)


def command_line(sizes, box=None, grade=None, rule=None, cells=None):
    """The program's arguments for the grid Grid(*sizes, ...) describes."""
    words = [str(size) for size in sizes]
    for option, value in (("--box", box), ("--grade", grade)):
        if value is not None:
            words += [option, ",".join(spelled(number) for number in value)]
    for option, value in (("--rule", rule), ("--cells", cells)):
        if value is not None:
            words += [option, value]
    return words


def run_program(words, cwd=None):
    return subprocess.run([PROGRAM, *words], capture_output=True, text=True, cwd=cwd, check=False)


def program_refusal(words):
    """The message the program refuses words with, without its name."""
    result = run_program(words)
    assert result.returncode == 2, f"rectmesh-grid {' '.join(words)}: {result.stderr}"
    first = result.stderr.splitlines()[0]
    assert first.startswith("rectmesh-grid: ")
    return first[len("rectmesh-grid: "):]


def summary(words):
    """The figures of the program's summary for words."""
    result = run_program(words)
    assert result.returncode == 0, result.stderr
    return dict(line.split(": ", 1) for line in result.stdout.splitlines())


def files_of(folder):
    return {path.name: path.read_bytes() for path in sorted(pathlib.Path(folder).iterdir())}


# name, sizes, options: rectangles and boxes of every cell type, rules and gradings, and meshes
# large enough for their arrays to be made on several threads.
ARRAY_CASES = [
    ("unit", (3, 4), {}),
    ("graded-columns", (3, 4), dict(rule="columns", box=(-1, 0, 2, 1), grade=(1.5, 0.5))),
    ("narrowest", (5, 2), dict(rule="narrowest")),
    ("triangle", (2, 3), dict(cells="triangle", grade=(2, 1))),
    ("quad9", (2, 3), dict(cells="QUAD9", rule="columns", box=(0, -2, 1, 0))),
    ("box-zyx", (2, 3, 4), dict(rule="zyx", box=(0, 0, -1, 1, 2, 1), grade=(1, 1.5, 0.75))),
    ("box-narrowest", (6, 2, 3), dict(rule="narrowest")),
    ("tetra", (2, 2, 3), dict(cells="tetra", rule="yzx")),
    ("hexahedron27", (1, 2, 2), dict(cells="hexahedron27", rule="xzy", grade=(2, 1, 1))),
    ("rectangle-threads", (300, 900), dict(grade=(1.001, 1))),
    ("box-threads", (64, 64, 64), dict(rule="yxz")),
]


@pytest.mark.parametrize("sizes,options", [case[1:] for case in ARRAY_CASES],
                         ids=[case[0] for case in ARRAY_CASES])
def test_arrays_and_figures_are_the_programs(tmp_path, sizes, options):
    path = tmp_path / "mesh.vtu"
    figures = summary(command_line(sizes, **options) + ["--binary", "-o", str(path)])
    mesh = meshio.read(path)
    grid = rectmesh.Grid(*sizes, **options)

    points = grid.points
    assert points.dtype == np.float64 and points.flags.c_contiguous
    assert points.shape == (int(figures["nodes"]), 3)
    np.testing.assert_array_equal(points, mesh.points)

    [block] = mesh.cells
    cells = grid.cells
    assert grid.cell_type == block.type
    assert cells.dtype == np.int64 and cells.flags.c_contiguous
    assert cells.shape == block.data.shape
    assert len(cells) == int(figures["elements"].split()[0])
    np.testing.assert_array_equal(cells, block.data)

    assert grid.rule == figures["rule"]
    assert grid.bandwidth == int(figures["bandwidth"])
    assert grid.profile == int(figures["profile"])


def test_arrays_are_numpys_own_without_a_copy_and_read_only():
    grid = rectmesh.Grid(3, 4, 2, grade=(1, 2, 1))
    points, cells = grid.points, grid.cells
    assert grid.points is points and grid.cells is cells
    for array in (points, cells):
        assert not array.flags.writeable and not array.flags.owndata
        assert type(array.base).__name__ == "PyCapsule"
        with pytest.raises(ValueError):
            array[0, 0] = 1
    # Each caller's dict of sides is its own; the arrays in it are shared.
    grid.sides.clear()
    assert list(grid.sides) == list(SIDES) and grid.sides["top"] is grid.sides["top"]
    kept = points.copy(), cells.copy()
    del grid
    gc.collect()
    # The capsule, not the grid, owns the memory.
    np.testing.assert_array_equal(points, kept[0])
    np.testing.assert_array_equal(cells, kept[1])


@pytest.mark.parametrize("sizes", [(10**6, 10**6, 10**6), (2**19, 2**20, 2**19)],
                         ids=["10^18", "2^58"])
def test_arrays_no_address_space_holds_are_memory_errors(sizes):
    # The elements and nodes count in 64 bits, their arrays' bytes do not: 2^58 hexahedra's
    # 2^61 node numbers take 2^64 bytes, which 64 bits wrap to none.
    grid = rectmesh.Grid(*sizes)
    with pytest.raises(MemoryError):
        grid.points  # pylint: disable=pointless-statement
    with pytest.raises(MemoryError):
        grid.cells  # pylint: disable=pointless-statement


def test_profile_beyond_64_bits_is_exact():
    # A box of 10^4 cells along each axis: its profile passes 2^63, its description is cheap.
    sizes = (10000, 10000, 10000)
    grid = rectmesh.Grid(*sizes)
    assert grid.profile > 2**63
    assert grid.profile == int(summary(command_line(sizes))["profile"])


SIDE_CASES = [
    ("quad-graded", (3, 4), dict(rule="columns", box=(-1, 0, 2, 1), grade=(1.5, 0.5))),
    ("triangle", (2, 3), dict(cells="triangle")),
    ("quad9", (3, 2), dict(cells="quad9", rule="narrowest")),
    ("hexahedron", (2, 3, 4), dict(rule="zxy", box=(0, 0, -1, 1, 2, 1), grade=(1, 1.5, 0.75))),
    ("tetra", (2, 3, 2), dict(cells="tetra", rule="yxz")),
    ("hexahedron27", (2, 1, 2), dict(cells="hexahedron27")),
]


@pytest.mark.parametrize("sizes,options", [case[1:] for case in SIDE_CASES],
                         ids=[case[0] for case in SIDE_CASES])
def test_sides_lie_on_their_side_facing_out_and_cover_it(sizes, options):
    grid = rectmesh.Grid(*sizes, **options)
    points, dimension = grid.points, len(sizes)
    lower, upper = points.min(axis=0), points.max(axis=0)
    cells = [frozenset(cell) for cell in grid.cells.tolist()]
    nodes, corners = FACE_NODES[grid.cell_type]
    sides = grid.sides
    assert list(sides) == list(SIDES[:2 * dimension])
    for name, faces in sides.items():
        axis, end = PLANES[name]
        others = [other for other in range(dimension) if other != axis]
        assert faces.dtype == np.int64 and faces.ndim == 2 and faces.shape[1] == nodes, name
        assert not faces.flags.writeable
        assert np.all(points[faces][:, :, axis] == (upper if end else lower)[axis]), name
        outward = np.zeros(3)
        outward[axis] = 1.0 if end else -1.0
        corner = points[faces[:, :corners]]
        if dimension == 2:
            along = corner[:, 1] - corner[:, 0]
            normal = np.stack([along[:, 1], -along[:, 0], np.zeros(len(along))], axis=1)
            measure = np.linalg.norm(along, axis=1)
        else:
            normal = np.cross(corner[:, 1] - corner[:, 0], corner[:, 2] - corner[:, 0])
            if corners == 4:
                measure = np.linalg.norm(
                    np.cross(corner[:, 2] - corner[:, 0], corner[:, 3] - corner[:, 1]), axis=1) / 2
            else:
                measure = np.linalg.norm(normal, axis=1) / 2
        assert np.all(normal @ outward > 0), f"{name}: a face does not face out"
        np.testing.assert_allclose(normal[:, others], 0, atol=1e-12, err_msg=name)
        np.testing.assert_allclose(measure.sum(), np.prod((upper - lower)[others]), err_msg=name)
        face_sets = [frozenset(face) for face in faces.tolist()]
        assert len(set(face_sets)) == len(face_sets), f"{name}: a face twice"
        for face in face_sets:
            assert any(face <= cell for cell in cells), f"{name}: {sorted(face)} is no cell's"


def test_to_meshio_shares_the_arrays_and_holds_the_sides_as_cell_sets(tmp_path):
    grid = rectmesh.Grid(2, 3, 2, cells="tetra")
    mesh = grid.to_meshio()
    assert isinstance(mesh, meshio.Mesh)
    assert np.shares_memory(mesh.points, grid.points)
    cells, faces = mesh.cells
    assert (cells.type, faces.type) == ("tetra", "triangle")
    assert np.shares_memory(cells.data, grid.cells)
    assert list(mesh.cell_sets) == list(SIDES)
    for name, (in_cells, in_faces) in mesh.cell_sets.items():
        assert len(in_cells) == 0
        np.testing.assert_array_equal(faces.data[in_faces], grid.sides[name])
    # meshio writes it as any mesh of its own.
    path = tmp_path / "meshio.vtu"
    mesh.write(path)
    np.testing.assert_array_equal(meshio.read(path).points, grid.points)


def test_to_meshio_without_meshio_names_the_package(monkeypatch):
    monkeypatch.setitem(sys.modules, "meshio", None)
    with pytest.raises(ImportError, match="python3-meshio"):
        rectmesh.Grid(2, 2).to_meshio()


# The meshes and the outputs write() is held to the program's bytes with: each output of the
# first two meshes, a few of the others; the program on one thread, the module on three.
WRITE_MESHES = {
    "rectangle": ((3, 4), dict(rule="columns", box=(-1, 0, 2, 1), grade=(1.5, 0.5))),
    "box": ((2, 3, 4), dict(rule="narrowest", box=(0, 0, -1, 1, 2, 1), grade=(1, 1.5, 0.75))),
    "triangle": ((3, 2), dict(cells="triangle")),
    "tetra": ((2, 2, 3), dict(cells="tetra", rule="zyx")),
    "hexahedron27": ((1, 2, 2), dict(cells="hexahedron27")),
}
# file, write()'s options, the program's.
OUTPUTS = {
    "vtu": ("m.vtu", {}, []),
    "vtu-binary": ("m.vtu", dict(binary=True), ["--binary"]),
    "vtk": ("m.vtk", {}, []),
    "vtk-binary": ("m.vtk", dict(binary=True), ["--binary"]),
    "msh": ("m.msh", {}, []),
    "msh-binary": ("m.msh", dict(binary=True), ["--binary"]),
    "msh2": ("m.msh", dict(format="msh2"), ["--format", "msh2"]),
    "inp": ("m.inp", {}, []),
    "svg": ("m.svg", {}, []),
    "named": ("m.data", dict(format="VTK"), ["--format", "VTK"]),
    "pvtu": ("m.pvtu", dict(parts=3), ["--parts", "3"]),
    "pvtu-binary": ("m.pvtu", dict(parts=2, binary=True), ["--parts", "2", "--binary"]),
    "pvtu-one": ("m.pvtu", {}, []),
    "pvtu-ghosts": ("m.pvtu", dict(parts=3, ghost_layers=1),
                    ["--parts", "3", "--ghost-layers", "1"]),
    "pvtu-ghosts-binary": ("m.pvtu", dict(parts=2, ghost_layers=2, binary=True),
                           ["--parts", "2", "--ghost-layers", "2", "--binary"]),
}
WRITE_CASES = [(mesh, output) for mesh in ("rectangle", "box") for output in OUTPUTS] + [
    ("triangle", "msh2"), ("triangle", "inp"), ("triangle", "pvtu"), ("tetra", "vtk-binary"),
    ("tetra", "inp"), ("hexahedron27", "msh"), ("hexahedron27", "vtu-binary")]


@pytest.mark.parametrize("mesh,output", WRITE_CASES, ids=[f"{m}-{o}" for m, o in WRITE_CASES])
def test_write_makes_the_programs_bytes(tmp_path, mesh, output):
    sizes, options = WRITE_MESHES[mesh]
    name, write_options, words = OUTPUTS[output]
    (tmp_path / "program").mkdir()
    (tmp_path / "module").mkdir()
    result = run_program(command_line(sizes, **options) + ["--quiet", "--threads", "1", "-o",
                                                            str(tmp_path / "program" / name)]
                         + words)
    assert result.returncode == 0, result.stderr
    rectmesh.Grid(*sizes, **options).write(tmp_path / "module" / name, threads=3,
                                           **write_options)
    written = files_of(tmp_path / "module")
    assert written == files_of(tmp_path / "program")
    if name.endswith(".pvtu"):
        assert len(written) == 1 + write_options.get("parts", 1)


def test_write_replaces_an_old_file_and_leaves_nothing_beside_it(tmp_path):
    path = tmp_path / "m.vtu"
    path.write_text("old")
    rectmesh.Grid(2, 2).write(str(path))
    assert path.read_bytes().startswith(b"<?xml") and [p.name for p in tmp_path.iterdir()] == [
        "m.vtu"]


def test_the_gil_is_released_while_writing(tmp_path):
    # The write waits for a reader of the pipe, which this thread opens and drains while the
    # write goes on: it could not, were the GIL held.
    grid = rectmesh.Grid(40, 50, 6)
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    failures = []

    def write():
        try:
            grid.write(fifo, format="vtu", threads=2)
        except Exception as error:  # pylint: disable=broad-except
            failures.append(error)

    writer = threading.Thread(target=write)
    writer.start()
    with open(fifo, "rb") as pipe:
        content = pipe.read()
    writer.join()
    assert not failures
    expected = tmp_path / "m.vtu"
    assert run_program(["40", "50", "6", "--quiet", "-o", str(expected)]).returncode == 0
    assert content == expected.read_bytes()


def test_two_threads_write_the_same_bytes_as_one(tmp_path):
    grids = [rectmesh.Grid(30, 40, 5), rectmesh.Grid(30, 40, 5, cells="tetra")]
    threads = [threading.Thread(target=grid.write, args=(tmp_path / f"{k}.msh",),
                                kwargs=dict(binary=True, threads=2))
               for k, grid in enumerate(grids)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k, grid in enumerate(grids):
        alone = tmp_path / f"alone-{k}.msh"
        grid.write(alone, binary=True, threads=1)
        assert (tmp_path / f"{k}.msh").read_bytes() == alone.read_bytes()


# Grids the program refuses, by their sizes and options.
GRID_REFUSALS = [
    ((0, 3), {}), ((3, -2), {}), ((3, 2, 0), {}), ((2**63, 1), {}), ((1, 2, -2**70), {}),
    ((2**32, 2**32), {}), ((2**21, 2**21, 2**22), {}), ((2**31, 2**31), dict(cells="quad9")),
    ((2, 3), dict(cells="hexagon")), ((2, 3), dict(cells="")), ((2, 3), dict(cells="tetra")),
    ((2, 3, 1), dict(cells="QUAD")),
    ((2, 3), dict(rule="diagonal")), ((2, 3), dict(rule="")), ((2, 3), dict(rule="xzy")),
    ((2, 3, 2), dict(rule="columns")), ((2, 3, 2), dict(rule="Rows")),
    ((2, 3), dict(box=(0, 0, 1))), ((2, 3), dict(box=(0, 0, 0, 1, 1, 1))),
    ((2, 3, 2), dict(box=(0, 0, 1, 1))), ((2, 3), dict(box=())),
    ((2, 3), dict(box=(0, 0, float("inf"), 1))), ((2, 3), dict(box=(float("nan"), 0, 1, 1))),
    ((2, 3), dict(box=(0, float("-inf"), 1, 1))),
    ((2, 3), dict(box=(1, 0, 0, 1))), ((2, 3), dict(box=(0, 0.5, 1, 0.5))),
    ((2, 3, 2), dict(box=(0, 0, 1, 1, 1, 1))), ((2, 3), dict(box=(-1e308, 0, 1e308, 1))),
    ((2, 100), dict(box=(1, 0, 1.000000000000001, 1))),
    ((2, 3), dict(grade=(0, 1))), ((2, 3), dict(grade=(1, -2))), ((2, 3), dict(grade=(1,))),
    ((2, 3), dict(grade=(1, 1, 1))), ((2, 3, 2), dict(grade=(1, 1))),
    ((2, 3, 2), dict(grade=(1, 1, 0))), ((2, 3), dict(grade=(float("inf"), 1))),
    ((2, 2000), dict(grade=(1e-3, 1))), ((2, 3), dict(grade=()))]


@pytest.mark.parametrize("sizes,options", GRID_REFUSALS,
                         ids=[f"{sizes}-{options}" for sizes, options in GRID_REFUSALS])
def test_grid_refusals_are_the_programs(sizes, options):
    message = program_refusal(command_line(sizes, **options))
    with pytest.raises(ValueError) as refused:
        rectmesh.Grid(*sizes, **options)
    assert str(refused.value) == message


# Writes the program refuses: the grid's sizes and options, the file, write()'s options and the
# program's.
WRITE_REFUSALS = [
    ((2, 3), {}, "m.vtu", dict(format="xyz"), ["--format", "xyz"]),
    ((2, 3), {}, "m.txt", {}, []),
    ((2, 3), {}, "m", {}, []),
    ((2, 3), {}, "m.pvtu", dict(format="vtk"), ["--format", "vtk"]),
    ((2, 3), {}, "m.vtu", dict(parts=2), ["--parts", "2"]),
    ((2, 3), {}, "m.vtu", dict(ghost_layers=1), ["--ghost-layers", "1"]),
    ((2, 3), {}, "m.pvtu", dict(parts=2, ghost_layers=-1), ["--parts", "2", "--ghost-layers=-1"]),
    ((2, 3), {}, "m.pvtu", dict(ghost_layers=1025), ["--ghost-layers", "1025"]),
    ((2, 3), {}, "m.pvtu", dict(parts=0), ["--parts", "0"]),
    ((2, 3), {}, "m.pvtu", dict(parts=5000), ["--parts", "5000"]),
    ((2, 3), {}, "m.pvtu", dict(parts=7), ["--parts", "7"]),
    ((2, 3), dict(cells="triangle"), "m.pvtu", dict(parts=7), ["--parts", "7"]),
    ((3, 3), {}, "m.pvtu", dict(parts=5), ["--parts", "5"]),
    ((2, 3, 2), {}, "m.pvtu", dict(parts=5), ["--parts", "5"]),
    ((2, 3), dict(cells="triangle"), "m.svg", {}, []),
    ((2, 3, 2), dict(cells="hexahedron27"), "m.inp", {}, []),
    ((2, 3), {}, "m.inp", dict(binary=True), ["--binary"]),
    ((2, 3), {}, "m.msh", dict(format="msh2", binary=True), ["--format", "msh2", "--binary"]),
    ((2, 3), {}, "m.vtu", dict(threads=0), ["--threads", "0"]),
    ((2, 3), {}, "m.vtu", dict(threads=2000), ["--threads", "2000"]),
    ((2, 5000), {}, "m.svg", {}, []),
    ((50000, 50000), {}, "m.vtk", {}, []),
    ((2000, 2000, 1000), {}, "m.msh", dict(format="msh2"), ["--format", "msh2"]),
]


@pytest.mark.parametrize("sizes,options,name,write_options,words", WRITE_REFUSALS,
                         ids=[f"{case[0]}-{case[2]}-{case[3]}" for case in WRITE_REFUSALS])
def test_write_refusals_are_the_programs_and_touch_nothing(tmp_path, sizes, options, name,
                                                           write_options, words):
    path = str(tmp_path / name)
    message = program_refusal(command_line(sizes, **options) + ["-o", path] + words)
    grid = rectmesh.Grid(*sizes, **options)
    with pytest.raises(ValueError) as refused:
        grid.write(path, **write_options)
    assert str(refused.value) == message
    assert not list(tmp_path.iterdir())


def test_an_empty_file_name_is_refused_as_the_program_refuses_it():
    with pytest.raises(ValueError) as refused:
        rectmesh.Grid(2, 3).write("")
    assert str(refused.value) == program_refusal(["2", "3", "-o", ""])


# Files that cannot be written: the path in a folder, the errno the OSError has, and whether the
# program gives the library's reason (it words a folder at the path its own way).
FAILURES = [
    ("missing/m.vtu", errno.ENOENT, True),
    ("folder", errno.EISDIR, False),
]


@pytest.mark.parametrize("name,code,same_reason", FAILURES, ids=[case[0] for case in FAILURES])
def test_a_file_that_cannot_be_written_is_an_oserror_of_its_errno(tmp_path, name, code,
                                                                  same_reason):
    (tmp_path / "folder").mkdir()
    path = str(tmp_path / name)
    result = run_program(["2", "3", "--quiet", "--format", "vtu", "-o", path])
    assert result.returncode != 0
    with pytest.raises(OSError) as failed:
        rectmesh.Grid(2, 3).write(path, format="vtu")
    assert failed.value.errno == code and failed.value.filename == path
    assert f"rectmesh-grid: {path}: " in result.stderr
    if same_reason:
        assert f"{path}: {failed.value.strerror}" in result.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["folder"]


def test_a_full_device_is_an_oserror_of_no_space():
    with pytest.raises(OSError) as failed:
        rectmesh.Grid(200, 200).write("/dev/full", format="vtu")
    assert failed.value.errno == errno.ENOSPC and failed.value.filename == "/dev/full"


def test_a_write_stopped_by_a_file_size_limit_leaves_the_old_file(tmp_path):
    # In a child: the limit and its signal are the process's.
    path = tmp_path / "m.vtu"
    path.write_text("old")
    script = (
        "import errno, resource, signal, sys, rectmesh\n"
        "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))\n"
        "try:\n"
        f"    rectmesh.Grid(300, 300).write({str(path)!r})\n"
        "except OSError as error:\n"
        "    sys.exit(0 if error.errno == errno.EFBIG else 3)\n"
        "sys.exit(4)\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            check=False)
    assert result.returncode == 0, result.stderr
    assert path.read_text() == "old" and [p.name for p in tmp_path.iterdir()] == ["m.vtu"]


def test_sizes_and_counts_are_any_integer_numpys_too():
    grid = rectmesh.Grid(np.int64(2), np.int32(3), np.uint8(2), box=np.array([0, 0, 0, 3, 2, 1]))
    expected = rectmesh.Grid(2, 3, 2, box=(0, 0, 0, 3, 2, 1))
    np.testing.assert_array_equal(grid.points, expected.points)
    np.testing.assert_array_equal(grid.cells, expected.cells)


@pytest.mark.parametrize("make", [
    lambda: rectmesh.Grid("2", 3),
    lambda: rectmesh.Grid(2, 3.0),
    lambda: rectmesh.Grid(2, 3, box="0,0,1,1"),
    lambda: rectmesh.Grid(2, 3, grade=("a", 1)),
    lambda: rectmesh.Grid(2, 3, 4, 5),
    lambda: rectmesh.Grid(2, 3, 1.5),
    lambda: rectmesh.Grid(2, 3).write("m.vtu", threads="2"),
], ids=["rows", "columns", "box", "grade", "sizes", "layers", "threads"])
def test_values_of_the_wrong_type_are_type_errors(make):
    with pytest.raises(TypeError):
        make()


def test_every_name_has_a_docstring_and_the_version_is_the_programs():
    assert rectmesh.__doc__ and rectmesh.Grid.__doc__
    for name in ("__init__", "points", "cells", "sides", "bandwidth", "profile", "rule",
                 "cell_type", "write", "to_meshio", "__repr__"):
        assert getattr(rectmesh.Grid, name).__doc__, name
    version = run_program(["--version"]).stdout.split()
    assert version == ["rectmesh-grid", rectmesh.__version__]
