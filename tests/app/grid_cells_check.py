"""Runs rectmesh-grid with --cells for every cell type and every format that holds it, and reads
each file with the format's own readers: meshio for every format, VTK's readers for VTU and legacy
VTK, the gmsh module for MSH. What they return is held against the mesh the command line asks
for, worked out here from the sizes, box and grading alone: the cell type and count, the node
count, every node in the box and the box's corners among them, every cell of positive volume (at
each corner) with its second-order nodes halfway along its edges, at its faces' and its own centre
(VTK's order, Gmsh's for MSH read by the gmsh module), and in MSH the sides as physical groups
1 .. 2D named bottom right top left back front with their faces on their side, facing outward,
and the domain as group 2D + 1; in Abaqus the sides' node sets and the domain's element set.

    /usr/bin/python3 grid_cells_check.py --program RECTMESH_GRID --work-dir DIR

Exits 1 naming every mismatch, or naming the Debian package to install when a reader is missing.
"""

import argparse
import math
import pathlib
import subprocess
import sys

SIDES = ("bottom", "right", "top", "left", "back", "front")
# Each side's axis (0 x, 1 y, 2 z) and end (0 the lower, 1 the upper).
PLANES = {"bottom": (1, 0), "right": (0, 1), "top": (1, 1), "left": (0, 0), "back": (2, 0),
          "front": (2, 1)}

# meshio's name: dimension, order, grid box cut into, VTK type, Gmsh type, the faces' Gmsh type.
CELLS = {
    "triangle": (2, 1, 2, 5, 2, 1),
    "quad9": (2, 2, 1, 28, 10, 8),
    "tetra": (3, 1, 6, 10, 4, 2),
    "hexahedron27": (3, 2, 1, 29, 12, 10),
}
# The second-order nodes in VTK's order, each the corners it lies halfway between (a centre: of
# all of them).
QUAD9_MIDDLES = ((0, 1), (1, 2), (2, 3), (3, 0), (0, 1, 2, 3))
HEX27_MIDDLES = ((0, 1), (1, 2), (2, 3), (3, 0), (4, 5), (5, 6), (6, 7), (7, 4), (0, 4), (1, 5),
                 (2, 6), (3, 7), (0, 3, 7, 4), (1, 2, 6, 5), (0, 1, 5, 4), (3, 2, 6, 7),
                 (0, 1, 2, 3), (4, 5, 6, 7), tuple(range(8)))
# Gmsh lists a hexahedron27's nodes in its own order: the k-th is VTK's GMSH_HEX27[k].
GMSH_HEX27 = (0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 16, 9, 17, 10, 18, 19, 12, 15, 13, 14, 24, 22, 20,
              21, 23, 25, 26)
# A hexahedron's three neighbours of each corner, in an order of positive triple product.
HEX_NEIGHBOURS = ((1, 3, 4), (2, 0, 5), (3, 1, 6), (0, 2, 7), (7, 5, 0), (4, 6, 1), (5, 7, 2),
                  (6, 4, 3))

# name, the command line after the program, the cells along x, y, z, the box (lower, upper).
CASES = [
    ("triangle-unit", ["2", "3", "--cells", "triangle"], (3, 2), ((0, 0), (3, 2))),
    ("triangle-graded", ["3", "2", "--cells", "Triangle", "--rule", "columns", "--box",
                         "-1,0,2,1", "--grade", "1.5,0.5"], (2, 3), ((-1, 0), (2, 1))),
    ("quad9-unit", ["2", "3", "--cells", "quad9"], (3, 2), ((0, 0), (3, 2))),
    ("quad9-graded", ["1", "4", "--cells", "QUAD9", "--rule", "narrowest", "--box", "0,-2,1,0",
                      "--grade", "2,1"], (4, 1), ((0, -2), (1, 0))),
    ("tetra-unit", ["2", "3", "2", "--cells", "tetra"], (3, 2, 2), ((0, 0, 0), (3, 2, 2))),
    ("tetra-graded", ["1", "2", "3", "--cells", "tetra", "--rule", "zyx", "--box",
                      "0,0,-1,1,2,1", "--grade", "1,1.5,0.75"], (2, 1, 3),
     ((0, 0, -1), (1, 2, 1))),
    ("hexahedron27-unit", ["1", "2", "2", "--cells", "hexahedron27"], (2, 1, 2),
     ((0, 0, 0), (2, 1, 2))),
    ("hexahedron27-graded", ["2", "1", "2", "--cells", "Hexahedron27", "--rule", "narrowest",
                             "--grade", "1,2,0.5"], (1, 2, 2), ((0, 0, 0), (1, 2, 2))),
]

# Each format the program writes, the extension and options, and the cells it holds.
FORMATS = [
    ("vtu", ".vtu", [], set(CELLS)),
    ("vtu-binary", ".vtu", ["--binary"], set(CELLS)),
    ("vtk", ".vtk", [], set(CELLS)),
    ("vtk-binary", ".vtk", ["--binary"], set(CELLS)),
    ("msh", ".msh", [], set(CELLS)),
    ("msh-binary", ".msh", ["--binary"], set(CELLS)),
    ("msh2", ".msh", ["--format", "msh2"], set(CELLS)),
    ("inp", ".inp", [], {"triangle", "tetra"}),
]

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)
    return condition


def need(module, package):
    try:
        return __import__(module)
    except ImportError:
        sys.exit(f"grid_cells_check: {module} is missing: install Debian's {package}")


class Mesh:
    """The mesh a case asks for: what every reader must find."""

    def __init__(self, cell, cells, box):
        self.cell = cell
        self.dimension, self.order, self.cut, self.vtk_type, self.gmsh_type, self.face_type = (
            CELLS[cell])
        self.cells = cells
        self.lower = tuple(map(float, box[0]))
        self.upper = tuple(map(float, box[1]))
        self.nodes = math.prod(self.order * c + 1 for c in cells)
        self.elements = self.cut * math.prod(cells)
        self.sides = SIDES[:2 * self.dimension]
        self.corners = 4 if cell == "quad9" else 8 if cell == "hexahedron27" else self.dimension + 1

    def size(self, axis):
        return self.upper[axis] - self.lower[axis]

    def side_faces(self, side):
        """A side's element faces: one per grid box touching it, two triangles of a tetra box."""
        axis = PLANES[side][0]
        return (2 if self.cell == "tetra" else 1) * math.prod(
            c for a, c in enumerate(self.cells) if a != axis)

    def side_nodes(self, side):
        axis = PLANES[side][0]
        return math.prod(self.order * c + 1 for a, c in enumerate(self.cells) if a != axis)

    def on(self, side, point):
        axis, end = PLANES[side]
        return point[axis] == (self.upper if end else self.lower)[axis]

    def outward(self, side):
        axis, end = PLANES[side]
        return tuple((1.0 if end else -1.0) if a == axis else 0.0 for a in range(self.dimension))


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def near(a, b, scale):
    return all(abs(x - y) <= 1e-12 * scale for x, y in zip(a, b))


def expect_points(points, mesh, what):
    expect(len(points) == mesh.nodes, f"{what}: {len(points)} nodes, not {mesh.nodes}")
    for axis in range(mesh.dimension):
        values = [float(p[axis]) for p in points]
        expect(min(values) == mesh.lower[axis] and max(values) == mesh.upper[axis],
               f"{what}: axis {axis} spans {min(values)} .. {max(values)}, not "
               f"{mesh.lower[axis]} .. {mesh.upper[axis]}")
    if mesh.dimension == 2:
        expect(all(float(p[2]) == 0.0 for p in points), f"{what}: a node off z = 0")


def expect_cells(cells, points, mesh, what, gmsh_order=False):
    """Every cell's corners of positive volume at each, its middle nodes where they belong."""
    expect(len(cells) == mesh.elements, f"{what}: {len(cells)} cells, not {mesh.elements}")
    scale = max(mesh.size(a) for a in range(mesh.dimension))
    volume = 0.0
    for index, cell in enumerate(cells):
        at = [[float(x) for x in points[int(node)]] for node in cell]
        if gmsh_order and mesh.cell == "hexahedron27":
            vtk_order = [None] * 27
            for k, vtk_node in enumerate(GMSH_HEX27):
                vtk_order[vtk_node] = at[k]
            at = vtk_order
        corners = at[:mesh.corners]
        if mesh.cell == "triangle":
            measures = [cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]))[2] / 2]
        elif mesh.cell == "tetra":
            measures = [dot(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])),
                            sub(corners[3], corners[0])) / 6]
        elif mesh.cell == "quad9":
            measures = [cross(sub(corners[(k + 1) % 4], corners[k]),
                              sub(corners[(k + 3) % 4], corners[k]))[2] for k in range(4)]
        else:
            measures = [dot(cross(sub(corners[a], corners[k]), sub(corners[b], corners[k])),
                            sub(corners[c], corners[k]))
                        for k, (a, b, c) in enumerate(HEX_NEIGHBOURS)]
        if not expect(min(measures) > 0, f"{what}: cell {index + 1} of volume {min(measures)}"):
            return
        volume += measures[0] if mesh.order == 1 else 0.0
        middles = QUAD9_MIDDLES if mesh.cell == "quad9" else (
            HEX27_MIDDLES if mesh.cell == "hexahedron27" else ())
        for k, between in enumerate(middles):
            mean = [sum(corners[c][a] for c in between) / len(between) for a in range(3)]
            if not expect(near(at[mesh.corners + k], mean, scale),
                          f"{what}: cell {index + 1} node {mesh.corners + k} at "
                          f"{at[mesh.corners + k]}, not at {mean}"):
                return
    if mesh.order == 1:
        box = math.prod(mesh.size(a) for a in range(mesh.dimension))
        expect(abs(volume - box) <= 1e-12 * box, f"{what}: the cells fill {volume}, not {box}")


def expect_face(side, nodes, points, mesh, what):
    """A face of side: on its plane, facing outward (a line with the domain on its left)."""
    at = [[float(x) for x in points[int(node)]] for node in nodes]
    if not expect(all(mesh.on(side, p) for p in at), f"{what}: a face of {side} off it: {at}"):
        return False
    if mesh.dimension == 2:
        along = sub(at[1], at[0])
        normal = (along[1], -along[0])
    else:
        normal = cross(sub(at[1], at[0]), sub(at[2], at[0]))
    outward = mesh.outward(side)
    return expect(dot(normal, outward) > 0 and all(
        abs(n) == 0 for n, o in zip(normal, outward) if o == 0),
        f"{what}: a face of {side} facing {normal}, not {outward}")


def check_meshio(path, mesh, meshio, what):
    data = meshio.read(path)
    # Abaqus gives a rectangle's nodes x and y only.
    points = [[float(x) for x in p] + [0.0] * (3 - len(p)) for p in data.points]
    expect_points(points, mesh, what)
    blocks = [block for block in data.cells if block.type == mesh.cell]
    expect(len(blocks) >= 1, f"{what}: no {mesh.cell} block in {[b.type for b in data.cells]}")
    cells = [cell for block in blocks for cell in block.data]
    expect_cells(cells, points, mesh, what)
    return data


def check_meshio_gmsh(path, mesh, meshio, what):
    data = check_meshio(path, mesh, meshio, what)
    names = {name: (int(value[0]), int(value[1])) for name, value in data.field_data.items()}
    expected = {side: (k + 1, mesh.dimension - 1) for k, side in enumerate(mesh.sides)}
    expected["domain"] = (2 * mesh.dimension + 1, mesh.dimension)
    expect(names == expected, f"{what}: physical names {names}, not {expected}")
    physical = data.cell_data.get("gmsh:physical")
    if not expect(physical is not None, f"{what}: no gmsh:physical"):
        return
    for side in mesh.sides:
        number = expected[side][0]
        faces = [cell for block, tags in zip(data.cells, physical)
                 for cell, tag in zip(block.data, tags) if int(tag) == number]
        expect(len(faces) == mesh.side_faces(side),
               f"{what}: {len(faces)} faces in {side}, not {mesh.side_faces(side)}")
        for face in faces:
            if not expect_face(side, face, data.points, mesh, what):
                break


def check_vtk(path, mesh, vtk, legacy, what):
    reader = vtk.vtkUnstructuredGridReader() if legacy else vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(str(path))
    reader.Update()
    grid = reader.GetOutput()
    points = [grid.GetPoint(k) for k in range(grid.GetNumberOfPoints())]
    expect_points(points, mesh, what)
    types = {grid.GetCellType(k) for k in range(grid.GetNumberOfCells())}
    expect(types == {mesh.vtk_type}, f"{what}: VTK cell types {types}, not {{{mesh.vtk_type}}}")
    cells = []
    for k in range(grid.GetNumberOfCells()):
        ids = grid.GetCell(k).GetPointIds()
        cells.append([ids.GetId(n) for n in range(ids.GetNumberOfIds())])
    expect_cells(cells, points, mesh, what)


def check_gmsh_module(path, mesh, gmsh, what):
    gmsh.initialize(["-noenv"])
    try:
        gmsh.option.setNumber("General.Terminal", 0)
        gmsh.open(str(path))
        tags, coordinates, _ = gmsh.model.mesh.getNodes()
        position = {int(tag): coordinates[3 * k:3 * k + 3] for k, tag in enumerate(tags)}
        base = min(position)
        points = [position[base + k] if base + k in position else (math.nan,) * 3
                  for k in range(len(position))]
        expect(base == 1 and len(position) == max(position),
               f"{what}: node numbers {base} .. {max(position)} of {len(position)}")
        expect_points(points, mesh, what)
        types, _, nodes = gmsh.model.mesh.getElements(mesh.dimension)
        expect(list(types) == [mesh.gmsh_type],
               f"{what}: Gmsh element types {list(types)}, not [{mesh.gmsh_type}]")
        if list(types) == [mesh.gmsh_type]:
            size = len(nodes[0]) // mesh.elements if mesh.elements else 0
            cells = [[int(n) - base for n in nodes[0][k * size:(k + 1) * size]]
                     for k in range(len(nodes[0]) // max(size, 1))]
            expect_cells(cells, points, mesh, what, gmsh_order=True)
        groups = {(dim, tag): gmsh.model.getPhysicalName(dim, tag)
                  for dim, tag in gmsh.model.getPhysicalGroups()}
        expected = {(mesh.dimension - 1, k + 1): side for k, side in enumerate(mesh.sides)}
        expected[(mesh.dimension, 2 * mesh.dimension + 1)] = "domain"
        expect(groups == expected, f"{what}: Gmsh's physical groups {groups}, not {expected}")
        for (dim, tag), side in expected.items():
            if dim != mesh.dimension - 1:
                continue
            faces = []
            for entity in gmsh.model.getEntitiesForPhysicalGroup(dim, tag):
                face_types, _, face_nodes = gmsh.model.mesh.getElements(dim, entity)
                expect(all(int(t) == mesh.face_type for t in face_types),
                       f"{what}: {side}'s face types {list(face_types)}, not {mesh.face_type}")
                for face_type, listed in zip(face_types, face_nodes):
                    count = gmsh.model.mesh.getElementProperties(face_type)[3]
                    faces += [[int(n) - base for n in listed[k:k + count]]
                              for k in range(0, len(listed), count)]
            expect(len(faces) == mesh.side_faces(side),
                   f"{what}: Gmsh finds {len(faces)} faces in {side}, not "
                   f"{mesh.side_faces(side)}")
            for face in faces:
                if not expect_face(side, face, points, mesh, what):
                    break
    finally:
        gmsh.finalize()


def check_meshio_abaqus(path, mesh, meshio, what):
    data = check_meshio(path, mesh, meshio, what)
    expect(sorted(data.point_sets) == sorted(mesh.sides),
           f"{what}: node sets {sorted(data.point_sets)}, not {sorted(mesh.sides)}")
    for side in mesh.sides:
        nodes = data.point_sets.get(side, [])
        expect(len(nodes) == mesh.side_nodes(side),
               f"{what}: {len(nodes)} nodes in {side}, not {mesh.side_nodes(side)}")
        expect(all(mesh.on(side, [float(x) for x in data.points[int(n)]]) for n in nodes),
               f"{what}: a node of {side} off it")
    domain = data.cell_sets.get("domain")
    expect(domain is not None and sum(len(part) for part in domain) == mesh.elements,
           f"{what}: the domain's element set is not the {mesh.elements} elements")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    meshio = need("meshio", "python3-meshio")
    vtk = need("vtk", "python3-vtk9")
    gmsh = need("gmsh", "python3-gmsh")
    args.work_dir.mkdir(parents=True, exist_ok=True)
    for name, command, cells, box in CASES:
        cell = name.split("-")[0]
        mesh = Mesh(cell, cells, box)
        for label, extension, options, holds in FORMATS:
            if cell not in holds:
                continue
            what = f"{name} {label}"
            path = args.work_dir / f"{name}-{label}{extension}"
            run = subprocess.run([args.program, *command, *options, "--quiet", "-o", str(path)],
                                 capture_output=True, text=True, check=False)
            if not expect(run.returncode == 0, f"{what}: exit {run.returncode}: {run.stderr}"):
                continue
            if label.startswith("vtu") or label.startswith("vtk"):
                checks = [(check_meshio, (meshio,), "meshio"),
                          (check_vtk, (vtk, label.startswith("vtk")), "VTK")]
            elif label.startswith("msh"):
                checks = [(check_meshio_gmsh, (meshio,), "meshio"),
                          (check_gmsh_module, (gmsh,), "gmsh")]
            else:
                checks = [(check_meshio_abaqus, (meshio,), "meshio")]
            before = len(failures)
            for check, readers, reader in checks:
                # A reader that cannot read the file is a mismatch like any other.
                try:
                    check(path, mesh, *readers, f"{what} ({reader})")
                except (Exception, SystemExit) as error:  # pylint: disable=broad-except
                    failures.append(f"{what} ({reader}): {type(error).__name__}: {error}")
            print(f"{what}: " + ("read" if len(failures) == before else "off"))
    if failures:
        print("\n".join(failures))
        sys.exit(f"grid_cells_check: {len(failures)} mismatches")


if __name__ == "__main__":
    main()
