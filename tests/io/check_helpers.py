"""What the checks of written files share, for rectangles and boxes alike: expectations, loading
the readers' modules, the readers' own checks of a file (legacy VTK's and MSH's headers, MSH
4.1's entities, Abaqus surfaces, `gmsh -check`), the runs of a fixture over its samples, and
CalculiX: its run on a model and the .dat it prints.

Imported by the check scripts beside it (Python puts a script's own folder on the path), each run
by /usr/bin/python3.
"""

import importlib
import json
import pathlib
import re
import shutil
import struct
import subprocess
import sys

# The formats whose extension is not their name.
EXTENSIONS = {"msh2": "msh"}
GMSH_VERSIONS = {"msh": "4.1", "msh2": "2.2"}


class Failure(Exception):
    pass


def program():
    """The running check's name, for its messages."""
    return pathlib.Path(sys.argv[0]).stem


def need(module, package):
    try:
        return importlib.import_module(module)
    except ImportError as error:
        sys.exit(f"{program()}: cannot import {module} ({error}): install the Debian package "
                 f"{package} (its modules belong to /usr/bin/python3, not to {sys.executable} "
                 f"unless that is it)")


def expect(condition, message):
    if not condition:
        raise Failure(message)


def expect_equal(actual, expected, what):
    expect(actual == expected, f"{what}: read {actual!r}, the library holds {expected!r}")


def expect_numbers(values, count, what):
    expect_equal([int(v) for v in values], list(range(1, count + 1)), what)


def report(failures, word):
    """Prints each failure as word and what failed; the exit status."""
    for failure in failures:
        print(f"{word} {failure}", file=sys.stderr)
    return 1 if failures else 0


# The readers -----------------------------------------------------------------------------------

def vtk_grid(path, vtk, legacy, cell_type):
    """The grid VTK's reader of the file's kind reads, the reader's name, the points and the
    cells as lists of point ids, every cell of cell_type."""
    reader = vtk.vtkUnstructuredGridReader() if legacy else vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(str(path))
    if legacy:
        reader.ReadAllScalarsOn()
    reader.Update()
    grid = reader.GetOutput()
    name = "vtkUnstructuredGridReader" if legacy else "vtkXMLUnstructuredGridReader"
    expect(grid is not None and reader.GetErrorCode() == 0,
           f"{name}: error {reader.GetErrorCode()}")
    points = [grid.GetPoint(k) for k in range(grid.GetNumberOfPoints())]
    cells = []
    for k in range(grid.GetNumberOfCells()):
        expect_equal(grid.GetCellType(k), cell_type, f"{name}: type of cell {k}")
        ids = grid.GetCell(k).GetPointIds()
        cells.append([ids.GetId(i) for i in range(ids.GetNumberOfIds())])
    return grid, name, points, cells


def expect_vtk_numbers(grid, name, vtk, legacy, nodes, elements):
    """The node and element arrays, numbering from 1."""
    # Legacy files hold the numbers as 32-bit int; VTU files as Int64, like every other integer
    # array of theirs.
    number_type = vtk.VTK_INT if legacy else vtk.VTK_TYPE_INT64
    for data, array_name, count in ((grid.GetPointData(), "node", nodes),
                                    (grid.GetCellData(), "element", elements)):
        array = data.GetArray(array_name)
        expect(array is not None, f"{name}: no array {array_name}")
        expect_equal(array.GetDataType(), number_type, f"{name}: type of {array_name}")
        expect_numbers([array.GetValue(k) for k in range(array.GetNumberOfTuples())], count,
                       f"{name} {array_name}")


def expect_meshio_numbers(mesh, nodes, elements):
    expect_numbers(mesh.point_data["node"], nodes, "meshio point data node")
    expect_numbers(mesh.cell_data["element"][0], elements, "meshio cell data element")


def gmsh_points(gmsh, version, count):
    """The nodes' positions in node order, their tags 1 to count (in order too in MSH 4.1, where
    every node lies on the mesh's own entity; a 2.2 file gives them no entity, and gmsh puts each
    on the first entity whose element it finds it in)."""
    tags, coords, _ = gmsh.model.mesh.getNodes()
    tags = [int(t) for t in tags]
    if version == "4.1":
        expect_equal(tags, list(range(1, count + 1)), "gmsh node tags in order")
    expect_equal(sorted(tags), list(range(1, count + 1)), "gmsh node tags")
    at = {tag: coords[3 * k:3 * k + 3] for k, tag in enumerate(tags)}
    return [at[tag] for tag in range(1, count + 1)]


def expect_gmsh_groups(gmsh, groups, entities):
    """The physical groups by name as (dimension, tag), the entities, no two sharing a tag, and
    each group on its entity (entities[name])."""
    read = {gmsh.model.getPhysicalName(dim, tag): (dim, tag)
            for dim, tag in gmsh.model.getPhysicalGroups()}
    expect_equal(read, groups, "gmsh physical groups")
    found = gmsh.model.getEntities()
    expect_equal(sorted(found), sorted(entities.values()), "gmsh entities")
    entity_tags = [tag for _, tag in found]
    expect(len(set(entity_tags)) == len(entity_tags),
           f"gmsh entities of different dimensions share a tag: {found}")
    for name, (dim, tag) in groups.items():
        holders = [(dim, int(t)) for t in gmsh.model.getEntitiesForPhysicalGroup(dim, tag)]
        expect_equal(holders, [entities[name]], f"gmsh entities of group {name}")


def check_gmsh_program(path, gmsh_program, empty=False):
    if not gmsh_program or gmsh_program.endswith("NOTFOUND"):
        sys.exit(f"{program()}: the gmsh program was not found: install the Debian package gmsh")
    run = subprocess.run([gmsh_program, "-check", str(path)], capture_output=True, text=True,
                         check=False)
    output = run.stdout + run.stderr
    expect(run.returncode == 0, f"gmsh -check exited with {run.returncode}:\n{output}")
    errors = [line for line in output.splitlines() if line.startswith(("Error", "Warning"))]
    expect(not errors, "gmsh -check reports:\n" + "\n".join(errors))
    # Of a mesh without elements gmsh has nothing to check, once it has read the file.
    done = f"Done reading '{path}'" if empty else "Done checking mesh coherence"
    expect(done in output, f"gmsh -check did not get to '{done}':\n{output}")


def check_vtk_encoding(path, binary):
    """That a legacy VTK file is the encoding asked for: its third line says which."""
    third = path.read_bytes().split(b"\n", 3)[2]
    expect_equal(third, b"BINARY" if binary else b"ASCII", "legacy VTK encoding line")


def check_msh_encoding(path, binary):
    """That the file is what was asked for: MSH 4.1 ASCII (file type 0), or binary (file type 1,
    8-byte size_t) with the int 1 in little-endian order after its version line."""
    data = pathlib.Path(path).read_bytes()
    head = b"$MeshFormat\n4.1 1 8\n" if binary else b"$MeshFormat\n4.1 0 8\n"
    expect(data.startswith(head), f"MSH header {data[:len(head)]!r}, expected {head!r}")
    if binary:
        one = data[len(head):len(head) + 5]
        expect_equal(one, b"\x01\x00\x00\x00\n", "MSH binary: the int 1 and its line end")
    return data


def msh_entities(data, binary):
    """The $Entities section of MSH 4.1 as {(dim, tag): (box, physical tags, bounding tags)}, read
    as the format describes it (gmsh and meshio take the boxes from the nodes, not the file)."""
    start = data.index(b"\n$Entities\n") + len(b"\n$Entities\n")
    if binary:
        at = start

        def take(fmt):
            nonlocal at
            values = struct.unpack_from("<" + fmt, data, at)
            at += struct.calcsize("<" + fmt)
            return values
    else:
        words = iter(data[start:data.index(b"$EndEntities")].split())

        def take(fmt):
            count = int(fmt[:-1] or 1)
            kind = float if fmt[-1] == "d" else int
            return tuple(kind(next(words)) for _ in range(count))
    entities = {}
    for dim, count in enumerate(take("4Q")):
        for _ in range(count):
            (tag,) = take("i")
            box = take("3d" if dim == 0 else "6d")
            (physicals,) = take("Q")
            groups = take(f"{physicals}i") if physicals else ()
            bounding = ()
            if dim > 0:
                (number,) = take("Q")
                bounding = take(f"{number}i") if number else ()
            entities[(dim, tag)] = (box, groups, bounding)
    if binary:
        expect_equal(data[at:at + len(b"\n$EndEntities\n")], b"\n$EndEntities\n",
                     "MSH binary: what follows the entities")
    return entities


def surfaces_of(path):
    """The *Surface definitions of an Abaqus file (which meshio does not read): name to its data
    lines (element set, face label)."""
    surfaces = {}
    current = None
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("*"):
            words = [w.strip() for w in line.split(",")]
            options = dict(w.lower().split("=", 1) for w in words[1:] if "=" in w)
            current = None
            if words[0].lower() == "*surface":
                expect_equal(options.get("type"), "element", f"type of surface in {line!r}")
                current = surfaces.setdefault(options["name"], [])
        elif current is not None:
            elset, label = (w.strip() for w in line.split(","))
            current.append((elset, label))
    return surfaces


def read_samples(fixture, work_dir, file_format, label, options, check, wanted=None):
    """Writes each sample the fixture lists in file_format (with options) beside the JSON of what
    it holds, and calls check(name, path, description) on each; the failures, named. With wanted,
    only the samples whose name it takes."""
    extension = EXTENSIONS.get(file_format, file_format)
    work_dir.mkdir(parents=True, exist_ok=True)
    names = subprocess.run([fixture, "--list"], capture_output=True, text=True,
                           check=True).stdout.split()
    expect(names, f"{pathlib.Path(fixture).name} lists no samples")
    if wanted is not None:
        names = [name for name in names if wanted(name)]
        expect(names, f"{pathlib.Path(fixture).name} lists no samples for {label}")
    failures = []
    for name in names:
        path = work_dir / f"{name}.{extension}"
        json_path = work_dir / f"{name}.json"
        subprocess.run([fixture, name, file_format, str(path), *options, "--expected",
                        str(json_path)], check=True)
        try:
            check(name, path, json.loads(json_path.read_text()))
            print(f"{name}: {label} read back whole")
        except Failure as failure:
            failures.append(f"{name}: {failure}")
    return failures


# CalculiX --------------------------------------------------------------------------------------

def require_ccx(ccx):
    if not ccx or ccx.endswith("NOTFOUND") or not shutil.which(ccx):
        sys.exit(f"{program()}: the ccx program was not found: install the Debian package "
                 "calculix-ccx")


def node_positions(inp, dimension):
    """Node number to its dimension coordinates, from the *Node block."""
    positions = {}
    in_nodes = False
    for line in inp.splitlines():
        if line.startswith("*"):
            in_nodes = line.strip().lower() == "*node"
        elif in_nodes:
            number, *coordinates = line.split(",")
            if len(coordinates) != dimension:
                raise Failure(f"node {number.strip()} has {len(coordinates)} coordinates, not "
                              f"{dimension}")
            positions[int(number)] = tuple(float(c) for c in coordinates)
    return positions


def read_dat(path):
    """Displacements by node and the total reaction at the clamp, from ccx's .dat file, each the
    three components ccx prints."""
    displacements = {}
    reaction = None
    block = None
    for line in path.read_text().splitlines():
        if line.lstrip().startswith("displacements"):
            block = "u"
        elif line.lstrip().startswith("total force"):
            block = "rf"
        elif line.strip():
            values = line.split()
            if block == "u" and len(values) == 4:
                displacements[int(values[0])] = tuple(float(value) for value in values[1:])
            elif block == "rf" and len(values) == 3:
                reaction = tuple(float(value) for value in values)
                block = None
    if not displacements or reaction is None:
        raise Failure(f"{path}: no displacements or no reaction printed")
    return displacements, reaction


def run_ccx(ccx, work_dir, name):
    """Solves work_dir/name.inp, clean of errors and warnings; what read_dat reads of it."""
    for old in work_dir.glob(f"{name}.dat"):
        old.unlink()
    run = subprocess.run([ccx, "-i", name], cwd=work_dir, capture_output=True, text=True,
                         check=False)
    output = run.stdout + run.stderr
    complaints = [line for line in output.splitlines() if re.search(r"\*(ERROR|WARNING)", line)]
    if run.returncode != 0 or complaints or "Job finished" not in output:
        raise Failure(f"{name}: ccx exited with {run.returncode}:\n" +
                      "\n".join(complaints or output.splitlines()[-20:]))
    return read_dat(work_dir / f"{name}.dat")


def check_convergence(what, tip, reference, tolerance, errors):
    """A tip deflection within tolerance of the reference, its error a third of the coarser
    mesh's at most (errors, the coarser meshes', takes this one's)."""
    error = abs(tip - reference) / reference
    print(f"{what}: tip deflection {tip:.6g}, {100 * error:.2f} % from Timoshenko's "
          f"(allowed {100 * tolerance:g} %)")
    if error > tolerance:
        raise Failure(f"{what}: tip deflection {tip!r}, Timoshenko's {reference!r}: "
                      f"{100 * error:.2f} % off, more than {100 * tolerance:g} %")
    if errors and error > errors[-1] / 3:
        raise Failure(f"{what}: the error {100 * error:.3f} % is not a third of the "
                      f"coarser mesh's {100 * errors[-1]:.3f} %")
    errors.append(error)
