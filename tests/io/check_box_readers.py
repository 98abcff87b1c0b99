"""Reads every sample box, written in one format by write_box_fixture, with that format's own
readers and holds what they return against what the box is. The fixture gives only the box's
description (sizes, axis order, lines); every position, cell, face and set a reader must find is
worked out here from it, and the geometry is checked on what the readers return: every cell's
corners in HexCell's order, every cell's volume positive (its Jacobian at all eight corners), every
boundary quadrilateral on its face with its normal pointing out of the box, the physical groups and
sets exactly the faces', `gmsh -check` clean.

    /usr/bin/python3 check_box_readers.py --fixture WRITE_BOX_FIXTURE --format FORMAT --gmsh GMSH
        --work-dir DIR [--renumbered]

With --renumbered the fixture writes each box as a caller holding it would, through the stored
path with its nodes renumbered by a shuffle, and gives the new numbers with the description: the
same checks then hold every cell, face and set under those numbers.

FORMAT is vtu, vtu-binary, vtk, vtk-binary, msh, msh-binary, msh2 or inp. Exits 1 naming every
mismatch, or naming the Debian package to install when a reader is missing.
"""

import argparse
import pathlib
import sys

from check_helpers import (GMSH_VERSIONS, check_gmsh_program, check_msh_encoding,
                           check_vtk_encoding, expect, expect_equal, expect_gmsh_groups,
                           expect_meshio_numbers, expect_numbers, expect_vtk_numbers, gmsh_points,
                           msh_entities, need, read_samples, report, surfaces_of, vtk_grid)

FACES = ("bottom", "right", "top", "left", "back", "front")
# Each face's axis (0 x, 1 y, 2 z), its end (0 the first line, 1 the last) and outward normal.
PLANES = {"bottom": (1, 0), "right": (0, 1), "top": (1, 1), "left": (0, 0), "back": (2, 0),
          "front": (2, 1)}
OUTWARD = {face: tuple((1 if end else -1) if a == axis else 0 for a in range(3))
           for face, (axis, end) in PLANES.items()}
# HexCell's corners as (x, y, z) offsets: the bottom four counter-clockwise seen from +z, then
# the top four (VTK_HEXAHEDRON, Gmsh type 5, Abaqus C3D8).
CORNERS = ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))
# The three corners next to each corner, in an order whose triple product is positive for a cell
# of positive volume.
NEIGHBOURS = ((1, 3, 4), (2, 0, 5), (3, 1, 6), (0, 2, 7), (7, 5, 0), (4, 6, 1), (5, 7, 2),
              (6, 4, 3))
# Abaqus's faces of a C3D8, S1 .. S6, as corner indices from 0.
ABAQUS_FACES = ((0, 1, 2, 3), (4, 7, 6, 5), (0, 4, 5, 1), (1, 5, 6, 2), (2, 6, 7, 3), (3, 7, 4, 0))
VTK_HEXAHEDRON = 12
GMSH_HEXAHEDRON = 5
GMSH_QUAD = 3
GMSH_GROUPS = {**{face: (2, k + 1) for k, face in enumerate(FACES)}, "domain": (3, 7)}


class Box:
    """What a box's files must hold, worked out from its description alone."""

    def __init__(self, description):
        self.lines = (description["x"], description["y"], description["z"])
        self.cells_along = (description["columns"], description["rows"], description["layers"])
        self.nodes_along = tuple(n + 1 for n in self.cells_along)
        for axis, lines in enumerate(self.lines):
            expect_equal(len(lines), self.nodes_along[axis], f"lines along axis {axis}")
        # Node numbers run along the order's axes, the first fastest.
        self.axes = ["xyz".index(letter) for letter in description["order"]]
        # A caller's own numbers, when given: the box's node k + 1 is numbers[k].
        self.numbers = description.get("numbers")
        self.stride = [0, 0, 0]
        step = 1
        for axis in self.axes:
            self.stride[axis] = step
            step *= self.nodes_along[axis]
        self.node_count = step
        self.grid_point = [None] * self.node_count
        for k in range(self.nodes_along[2]):
            for j in range(self.nodes_along[1]):
                for i in range(self.nodes_along[0]):
                    self.grid_point[self.node((i, j, k)) - 1] = (i, j, k)
        self.points = [tuple(self.lines[a][p[a]] for a in range(3)) for p in self.grid_point]
        columns, rows, layers = self.cells_along
        # Elements x fastest, then y, then z.
        self.cells = [[self.node((i + dx, j + dy, k + dz)) for dx, dy, dz in CORNERS]
                      for k in range(layers) for j in range(rows) for i in range(columns)]
        self.face_nodes = {face: [n for n in range(1, self.node_count + 1)
                                  if self.on(face, self.grid_point[n - 1])] for face in FACES}
        # The elements along each face, increasing, and the nodes of the cell face on it.
        self.face_elements = {}
        self.face_quads = {}
        for face in FACES:
            self.face_elements[face] = []
            self.face_quads[face] = []
            for element, cell in enumerate(self.cells, start=1):
                on = [n for n in cell if self.on(face, self.grid_point[n - 1])]
                if len(on) == 4:
                    self.face_elements[face].append(element)
                    self.face_quads[face].append(frozenset(on))

    def node(self, point):
        number = 1 + sum(point[a] * self.stride[a] for a in range(3))
        return self.numbers[number - 1] if self.numbers else number

    def on(self, face, point):
        axis, end = PLANES[face]
        return point[axis] == (self.cells_along[axis] if end else 0)

    def plane(self, face):
        axis, end = PLANES[face]
        return axis, self.lines[axis][-1 if end else 0]


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def expect_points(points, box, what):
    """Exact positions: the writers' shortest forms must read back to the very same doubles."""
    expect_equal(len(points), box.node_count, f"{what}: number of points")
    for k, (point, expected) in enumerate(zip(points, box.points)):
        expect(tuple(float(c) for c in point) == expected,
               f"{what}: point {k} (node {k + 1}) read {tuple(point)}, the box has {expected}")


def expect_cells(cells, box, points, what, base):
    """Cells as node lists in corner order, base what node 1 is called in the file; each cell's
    corners where HexCell puts them and its Jacobian positive at every corner, from the points
    read."""
    cells = [[int(n) - base + 1 for n in cell] for cell in cells]
    expect_equal(len(cells), len(box.cells), f"{what}: number of cells")
    for k, (cell, expected) in enumerate(zip(cells, box.cells)):
        expect_equal(cell, expected, f"{what}: corners of element {k + 1}")
        at = [tuple(float(c) for c in points[n - 1]) for n in cell]
        low = tuple(min(p[a] for p in at) for a in range(3))
        high = tuple(max(p[a] for p in at) for a in range(3))
        for corner, offset in enumerate(CORNERS):
            want = tuple(high[a] if offset[a] else low[a] for a in range(3))
            expect(at[corner] == want, f"{what}: element {k + 1}'s corner {corner + 1} is at "
                                       f"{at[corner]}, not at {want}")
        for corner, (a, b, c) in enumerate(NEIGHBOURS):
            volume = dot(cross(sub(at[a], at[corner]), sub(at[b], at[corner])),
                         sub(at[c], at[corner]))
            expect(volume > 0, f"{what}: element {k + 1} has the Jacobian {volume} at corner "
                               f"{corner + 1}")


def expect_face_quads(quads, box, points, face, what, base):
    """A face's quadrilaterals, in the file's order: exactly the cell faces on it, one for each
    element along it in increasing element number, each counter-clockwise seen from outside."""
    quads = [[int(n) - base + 1 for n in quad] for quad in quads]
    expect_equal([frozenset(q) for q in quads], box.face_quads[face],
                 f"{what}: the quadrilaterals of {face}, in element order")
    axis, at = box.plane(face)
    for quad in quads:
        corners = [tuple(float(c) for c in points[n - 1]) for n in quad]
        expect(all(p[axis] == at for p in corners), f"{what}: quadrilateral {quad} of {face} is "
                                                    f"not on its plane")
        # Newell's normal: twice the area along the normal of a quadrilateral whose corners go
        # round it; zero for one whose corners cross it.
        normal = [0.0, 0.0, 0.0]
        for k in range(4):
            normal = [n + c for n, c in zip(normal, cross(corners[k], corners[(k + 1) % 4]))]
        sides = [max(p[a] for p in corners) - min(p[a] for p in corners) for a in range(3)
                 if a != axis]
        area = sides[0] * sides[1]
        outward = dot(normal, OUTWARD[face]) / 2
        expect(abs(outward - area) <= 1e-12 * max(1.0, area),
               f"{what}: quadrilateral {quad} of {face} has the outward area {outward}, its "
               f"face {area}")


# VTK XML and legacy ---------------------------------------------------------------------------

def check_meshio_vtk(path, box, meshio):
    mesh = meshio.read(path)
    expect_points(mesh.points, box, "meshio points")
    expect_equal([block.type for block in mesh.cells], ["hexahedron"], "meshio cell blocks")
    expect_cells(mesh.cells[0].data, box, mesh.points, "meshio cells", 0)
    expect_meshio_numbers(mesh, box.node_count, len(box.cells))


def check_vtk_reader(path, box, vtk, legacy):
    grid, name, points, cells = vtk_grid(path, vtk, legacy, VTK_HEXAHEDRON)
    expect_points(points, box, f"{name} points")
    expect_cells(cells, box, points, f"{name} cells", 0)
    # VTK's own measure of each cell: the volume of its cell, positive and the box's cell's.
    quality = vtk.vtkMeshQuality()
    quality.SetInputData(grid)
    quality.SetHexQualityMeasureToVolume()
    quality.Update()
    volumes = quality.GetOutput().GetCellData().GetArray("Quality")
    for k, cell in enumerate(box.cells):
        low, high = box.points[cell[0] - 1], box.points[cell[6] - 1]
        expected = (high[0] - low[0]) * (high[1] - low[1]) * (high[2] - low[2])
        volume = volumes.GetValue(k)
        expect(abs(volume - expected) <= 1e-12 * expected,
               f"{name}: VTK's volume of cell {k} is {volume}, the box's cell's {expected}")
    expect_vtk_numbers(grid, name, vtk, legacy, box.node_count, len(box.cells))


# Gmsh -----------------------------------------------------------------------------------------

def check_meshio_gmsh(path, box, meshio, version):
    mesh = meshio.read(path)
    expect_points(mesh.points, box, "meshio points")
    groups = {name: (int(dim), int(tag)) for name, (tag, dim) in mesh.field_data.items()}
    expect_equal(groups, GMSH_GROUPS, "meshio physical groups (field data)")
    expect_equal(sorted({block.type for block in mesh.cells}), ["hexahedron", "quad"],
                 "meshio cell types")
    hexahedra = [block for block in mesh.cells if block.type == "hexahedron"]
    expect_equal(len(hexahedra), 1, "meshio hexahedron blocks")
    expect_cells(hexahedra[0].data, box, mesh.points, "meshio hexahedra", 0)
    for data_name in ("gmsh:physical", "gmsh:geometrical"):
        # One block per entity in MSH 4.1, one per run of a type in 2.2: cells by tag, in order.
        by_tag = {}
        for block, tags in zip(mesh.cells, mesh.cell_data[data_name]):
            expect_equal(len(tags), len(block.data), f"meshio {data_name} of a {block.type} block")
            for cell, tag in zip(block.data.tolist(), tags):
                by_tag.setdefault((block.type, int(tag)), []).append(cell)
        expect_equal(sorted(by_tag), sorted([("hexahedron", 7)] + [("quad", GMSH_GROUPS[f][1])
                                                                   for f in FACES]),
                     f"meshio {data_name} tags")
        for face in FACES:
            expect_face_quads(by_tag[("quad", GMSH_GROUPS[face][1])], box, mesh.points, face,
                              f"meshio {data_name}", 0)
    if version == "4.1":
        # meshio makes cell sets of the physical groups of MSH 4.1 only.
        expect_equal(sorted(name for name in mesh.cell_sets if not name.startswith("gmsh:")),
                     sorted(GMSH_GROUPS), "meshio cell sets")
        for name in GMSH_GROUPS:
            members = [(block.type, block.data[int(k)].tolist())
                       for block, indices in zip(mesh.cells, mesh.cell_sets[name]) for k in indices]
            if name == "domain":
                expect_equal(members, [("hexahedron", [n - 1 for n in cell]) for cell in box.cells],
                             "meshio cell set domain")
            else:
                expect_equal({kind for kind, _ in members}, {"quad"}, f"meshio cell set {name}")
                expect_face_quads([nodes for _, nodes in members], box, mesh.points, name,
                                  f"meshio cell set {name}", 0)


def check_gmsh_module(path, box, gmsh, version):
    gmsh.initialize(["check_box_readers", "-v", "2"])
    try:
        gmsh.open(str(path))
        points = gmsh_points(gmsh, version, box.node_count)
        expect_points(points, box, "gmsh nodes")
        expect_gmsh_groups(gmsh, GMSH_GROUPS, GMSH_GROUPS)

        types, element_tags, nodes = gmsh.model.mesh.getElements(3, 7)
        expect_equal(list(types), [GMSH_HEXAHEDRON], "gmsh element types in the volume")
        expect_numbers(element_tags[0], len(box.cells), "gmsh hexahedron tags")
        expect_cells([nodes[0][8 * k:8 * k + 8] for k in range(len(element_tags[0]))], box,
                     points, "gmsh hexahedra", 1)
        # gmsh's own Jacobians, at the Gauss points of every hexahedron.
        local, _ = gmsh.model.mesh.getIntegrationPoints(GMSH_HEXAHEDRON, "Gauss2")
        _, determinants, _ = gmsh.model.mesh.getJacobians(GMSH_HEXAHEDRON, local)
        expect(len(determinants) > 0 and min(determinants) > 0,
               f"gmsh: a hexahedron's Jacobian is {min(determinants)}")
        face_tags = []
        for face in FACES:
            dim, tag = GMSH_GROUPS[face]
            face_nodes, _ = gmsh.model.mesh.getNodesForPhysicalGroup(dim, tag)
            expect_equal(sorted(int(n) for n in face_nodes), box.face_nodes[face],
                         f"gmsh {face} nodes")
            types, element_tags, nodes = gmsh.model.mesh.getElements(dim, tag)
            expect_equal(list(types), [GMSH_QUAD], f"gmsh element types on {face}")
            face_tags.extend(int(t) for t in element_tags[0])
            expect_face_quads([nodes[0][4 * k:4 * k + 4] for k in range(len(element_tags[0]))],
                              box, points, face, f"gmsh {face}", 1)
        # The quadrilaterals are numbered on after the hexahedra, face after face.
        cells = len(box.cells)
        expect_equal(face_tags, list(range(cells + 1, cells + len(face_tags) + 1)),
                     "gmsh quadrilateral tags")
    finally:
        gmsh.finalize()


def check_msh_entities(path, box, binary):
    """The entities' boxes, exactly the extremes of their nodes, their groups, and the volume
    bounded by the six surfaces unreversed (their quadrilaterals face out of it)."""
    entities = msh_entities(check_msh_encoding(path, binary), binary)

    def extremes(nodes):
        points = [box.points[n - 1] for n in nodes]
        return tuple(min(p[a] for p in points) for a in range(3)) + \
            tuple(max(p[a] for p in points) for a in range(3))

    wanted = {GMSH_GROUPS[face]: (extremes(box.face_nodes[face]), (GMSH_GROUPS[face][1],), ())
              for face in FACES}
    wanted[(3, 7)] = (extremes(range(1, box.node_count + 1)), (7,), tuple(range(1, 7)))
    expect_equal(entities, wanted, "MSH $Entities")


# Abaqus ---------------------------------------------------------------------------------------

def check_meshio_abaqus(path, box, meshio):
    mesh = meshio.read(path, file_format="abaqus")
    expect_points(mesh.points, box, "meshio points")
    expect_equal([block.type for block in mesh.cells], ["hexahedron"], "meshio cell blocks")
    expect_cells(mesh.cells[0].data, box, mesh.points, "meshio cells", 0)
    cells = [[int(n) + 1 for n in cell] for cell in mesh.cells[0].data]
    expect_equal(sorted(mesh.point_sets), sorted(FACES), "meshio node sets")
    for face in FACES:
        expect_equal([int(n) + 1 for n in mesh.point_sets[face]], box.face_nodes[face],
                     f"meshio node set {face}")
    expect_equal(sorted(mesh.cell_sets),
                 sorted(("domain",) + tuple(f"{f}_elements" for f in FACES)), "meshio element sets")
    (domain,) = mesh.cell_sets["domain"]
    expect_equal([int(k) for k in domain], list(range(len(box.cells))), "meshio element set domain")
    surfaces = surfaces_of(path)
    expect_equal(sorted(surfaces), sorted(FACES), "abaqus surfaces")
    for face in FACES:
        (elements,) = mesh.cell_sets[f"{face}_elements"]
        elements = [int(k) + 1 for k in elements]
        expect_equal(elements, box.face_elements[face], f"meshio element set {face}_elements")
        expect_equal(len(surfaces[face]), 1, f"abaqus surface {face}: data lines")
        elset, label = surfaces[face][0]
        expect_equal(elset, f"{face}_elements", f"abaqus surface {face}: element set")
        expect(label.startswith("S") and label[1:].isdigit() and 1 <= int(label[1:]) <= 6,
               f"abaqus surface {face}: label {label}")
        # The label names, of every element of the set, its face on the box's face.
        corners = ABAQUS_FACES[int(label[1:]) - 1]
        quads = [frozenset(cells[e - 1][c] for c in corners) for e in elements]
        expect_equal(quads, box.face_quads[face], f"abaqus surface {face}: the faces {label} of "
                                                  f"{face}_elements")


# ----------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--format", required=True,
                        choices=["vtu", "vtu-binary", "vtk", "vtk-binary", "msh", "msh-binary",
                                 "msh2", "inp"])
    parser.add_argument("--gmsh", default="")
    parser.add_argument("--threads", default="4")
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    parser.add_argument("--renumbered", action="store_true")
    args = parser.parse_args()

    file_format = args.format.removesuffix("-binary")
    binary = args.format.endswith("-binary")
    meshio = need("meshio", "python3-meshio")
    if file_format in ("vtu", "vtk"):
        vtk = need("vtk", "python3-vtk9")
    if file_format in GMSH_VERSIONS:
        gmsh = need("gmsh", "python3-gmsh")
    checks = {
        "vtu": lambda p, b: (check_meshio_vtk(p, b, meshio), check_vtk_reader(p, b, vtk, False)),
        "vtk": lambda p, b: (check_vtk_encoding(p, binary), check_meshio_vtk(p, b, meshio),
                             check_vtk_reader(p, b, vtk, True)),
        **{name: lambda p, b, v=version: (v != "4.1" or check_msh_entities(p, b, binary),
                                          check_meshio_gmsh(p, b, meshio, v),
                                          check_gmsh_module(p, b, gmsh, v),
                                          check_gmsh_program(p, args.gmsh))
           for name, version in GMSH_VERSIONS.items()},
        "inp": lambda p, b: check_meshio_abaqus(p, b, meshio),
    }
    failures = read_samples(args.fixture, args.work_dir, file_format, args.format,
                            ["--threads", args.threads] + (["--binary"] if binary else [])
                            + (["--renumbered"] if args.renumbered else []),
                            lambda name, path, description: checks[file_format](path,
                                                                                Box(description)))
    return report(failures, "MISMATCH")


if __name__ == "__main__":
    sys.exit(main())
