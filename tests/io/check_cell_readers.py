"""Reads every sample mesh of triangles, tetrahedra, quad9 or hexahedron27, written in one format
by write_cell_fixture, with that format's own readers and holds what they return against what the
mesh is. The fixture gives only the mesh's description (cell type, axis order, lines); the nodes'
positions are worked out here from it, and the cells are checked on what the readers return:
their type and count, every node used, every cell's area or volume positive (a hexahedron27's
Jacobian at all eight corners), second-order nodes at the middle of their edges, faces and cells,
the cells filling the domain, every side's faces on it and facing out, `gmsh -check` clean.

    /usr/bin/python3 check_cell_readers.py --fixture WRITE_CELL_FIXTURE --format FORMAT
        --gmsh GMSH --work-dir DIR

FORMAT is vtu, vtu-binary, vtk, vtk-binary, msh, msh-binary, msh2 or inp. Exits 1 naming every
mismatch, or naming the Debian package to install when a reader is missing.
"""

import argparse
import pathlib
import sys

from check_helpers import (GMSH_VERSIONS, check_gmsh_program, check_msh_encoding,
                           check_vtk_encoding, expect, expect_equal, expect_vtk_numbers,
                           expect_meshio_numbers, gmsh_points, need, read_samples, report,
                           surfaces_of, vtk_grid)

SIDES = ("bottom", "right", "top", "left", "back", "front")
# Each side's axis and end (0 the first line, 1 the last).
PLANES = {"bottom": (1, 0), "right": (0, 1), "top": (1, 1), "left": (0, 0), "back": (2, 0),
          "front": (2, 1)}
# Per type: dimension, order, nodes, cells a grid box, VTK code, Gmsh code, the face type's Gmsh
# code and its nodes, Abaqus's faces S1 .. as node indices from 0.
TYPES = {
    "triangle": (2, 1, 3, 2, 5, 2, 1, 2, ((0, 1), (1, 2), (2, 0))),
    "quad9": (2, 2, 9, 1, 28, 10, 8, 3, ()),
    "tetra": (3, 1, 4, 6, 10, 4, 2, 3, ((0, 1, 2), (0, 3, 1), (1, 3, 2), (2, 3, 0))),
    "hexahedron27": (3, 2, 27, 1, 29, 12, 10, 9, ()),
}
# VTK's second-order nodes as the corners they lie in the middle of.
QUAD9_MIDDLES = {4: (0, 1), 5: (1, 2), 6: (2, 3), 7: (3, 0), 8: (0, 1, 2, 3)}
HEX27_MIDDLES = {8: (0, 1), 9: (1, 2), 10: (2, 3), 11: (3, 0), 12: (4, 5), 13: (5, 6),
                 14: (6, 7), 15: (7, 4), 16: (0, 4), 17: (1, 5), 18: (2, 6), 19: (3, 7),
                 20: (0, 3, 7, 4), 21: (1, 2, 6, 5), 22: (0, 1, 5, 4), 23: (3, 2, 6, 7),
                 24: (0, 1, 2, 3), 25: (4, 5, 6, 7), 26: tuple(range(8))}
# A hexahedron's three corners next to each corner, their triple product positive.
NEIGHBOURS = ((1, 3, 4), (2, 0, 5), (3, 1, 6), (0, 2, 7), (7, 5, 0), (4, 6, 1), (5, 7, 2),
              (6, 4, 3))
ORDERS = {"rows": (0, 1), "columns": (1, 0)}


class Mesh:
    """What a mesh's files must hold, worked out from its description alone."""

    def __init__(self, description):
        self.type = description["cells"]
        (self.dimension, self.order, self.nodes_per_cell, self.per_box, self.vtk_type,
         self.gmsh_type, self.gmsh_face_type, self.face_nodes, self.abaqus_faces) = \
            TYPES[self.type]
        self.lines = [description[a] for a in "xyz"[:self.dimension]]
        self.cells_along = [len(lines) - 1 for lines in self.lines]
        self.points_along = [self.order * n + 1 for n in self.cells_along]
        order = description["order"]
        axes = ORDERS.get(order) or tuple("xyz".index(letter) for letter in order)
        stride = [0] * self.dimension
        step = 1
        for axis in axes:
            stride[axis] = step
            step *= self.points_along[axis]
        self.node_count = step
        self.lattice = [None] * self.node_count
        ranges = [range(n) for n in self.points_along]
        for index in _product(ranges):
            self.lattice[sum(i * s for i, s in zip(index, stride))] = index
        self.points = [tuple(self.coordinate(a, i) for a, i in enumerate(index)) +
                       (0.0,) * (3 - self.dimension) for index in self.lattice]
        boxes = 1
        for n in self.cells_along:
            boxes *= n
        self.element_count = boxes * self.per_box
        self.volume = 1.0
        for lines in self.lines:
            self.volume *= lines[-1] - lines[0]

    def coordinate(self, axis, index):
        lines = self.lines[axis]
        if self.order == 1:
            return lines[index]
        if index % 2 == 0:
            return lines[index // 2]
        return (lines[index // 2] + lines[index // 2 + 1]) / 2

    def side_nodes(self, side):
        axis, end = PLANES[side]
        level = self.points_along[axis] - 1 if end else 0
        return [n + 1 for n, index in enumerate(self.lattice) if index[axis] == level]

    def side_faces(self, side):
        """The faces on a side: a box's side is one face, two of tetrahedra."""
        axis, _ = PLANES[side]
        count = 1
        for other, n in enumerate(self.cells_along):
            count *= 1 if other == axis else n
        return count * (2 if self.type == "tetra" else 1)

    def sides(self):
        return SIDES[:2 * self.dimension]


def _product(ranges):
    """Lattice indices (x, y[, z]), x fastest."""
    if not ranges:
        yield ()
        return
    for rest in _product(ranges[1:]):
        for i in ranges[0]:
            yield (i,) + rest


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def close(a, b):
    return all(abs(x - y) <= 1e-12 * (1 + abs(y)) for x, y in zip(a, b))


def expect_points(points, mesh, what):
    """Exact positions: the writers' shortest forms must read back to the very same doubles."""
    expect_equal(len(points), mesh.node_count, f"{what}: number of points")
    for k, (point, expected) in enumerate(zip(points, mesh.points)):
        expect(tuple(float(c) for c in point) == expected,
               f"{what}: point {k} (node {k + 1}) read {tuple(point)}, the mesh has {expected}")


def measure(at, mesh):
    """A cell's signed area or volume from its corners (for a hexahedron27 the least of its
    corner Jacobians, which must be positive too)."""
    if mesh.type == "triangle":
        return cross(sub(at[1], at[0]), sub(at[2], at[0]))[2] / 2
    if mesh.type == "quad9":
        corners = at[:4]
        return sum(corners[k][0] * corners[(k + 1) % 4][1] - corners[(k + 1) % 4][0] *
                   corners[k][1] for k in range(4)) / 2
    if mesh.type == "tetra":
        return dot(cross(sub(at[1], at[0]), sub(at[2], at[0])), sub(at[3], at[0])) / 6
    least = min(dot(cross(sub(at[a], at[c]), sub(at[b], at[c])), sub(at[d], at[c]))
                for c, (a, b, d) in enumerate(NEIGHBOURS))
    expect(least > 0, f"a hexahedron27's Jacobian at a corner is {least}")
    size = [max(p[a] for p in at[:8]) - min(p[a] for p in at[:8]) for a in range(3)]
    return size[0] * size[1] * size[2]


def expect_cells(cells, mesh, points, what, base):
    """Cells as node lists in VTK's order, base what node 1 is called in the file."""
    cells = [[int(n) - base + 1 for n in cell] for cell in cells]
    expect_equal(len(cells), mesh.element_count, f"{what}: number of cells")
    used = set()
    total = 0.0
    middles = QUAD9_MIDDLES if mesh.type == "quad9" else HEX27_MIDDLES
    for k, cell in enumerate(cells):
        expect_equal(len(cell), mesh.nodes_per_cell, f"{what}: nodes of element {k + 1}")
        expect(len(set(cell)) == len(cell), f"{what}: element {k + 1} repeats a node: {cell}")
        used.update(cell)
        at = [tuple(float(c) for c in points[n - 1]) for n in cell]
        size = measure(at, mesh)
        expect(size > 0, f"{what}: element {k + 1} has the measure {size}")
        total += size
        if mesh.order == 2:
            for node, corners in middles.items():
                centre = tuple(sum(at[c][a] for c in corners) / len(corners) for a in range(3))
                expect(close(at[node], centre), f"{what}: element {k + 1}'s node {node} is at "
                                                f"{at[node]}, not in the middle {centre}")
    expect_equal(sorted(used), list(range(1, mesh.node_count + 1)), f"{what}: nodes used")
    expect(abs(total - mesh.volume) <= 1e-9 * abs(mesh.volume),
           f"{what}: the cells' measures sum to {total}, the domain's is {mesh.volume}")
    return cells


def expect_side_faces(faces, mesh, points, side, what, oriented=True):
    """A side's faces: as many as it has, every node on it and, oriented, the first edge's or
    face's normal pointing out of the domain."""
    axis, end = PLANES[side]
    level = mesh.lines[axis][-1 if end else 0]
    expect_equal(len(faces), mesh.side_faces(side), f"{what}: number of faces")
    outward = tuple((1 if end else -1) if a == axis else 0 for a in range(3))
    for k, face in enumerate(faces):
        at = [tuple(float(c) for c in points[int(n) - 1]) for n in face]
        expect(all(p[axis] == level for p in at), f"{what}: face {k + 1} {face} is off the side")
        if not oriented:
            continue
        if mesh.dimension == 2:
            # Counter-clockwise around the domain: the edge turned right points out.
            edge = sub(at[1], at[0])
            normal = (edge[1], -edge[0], 0.0)
        else:
            normal = cross(sub(at[1], at[0]), sub(at[2], at[0]))
        expect(dot(normal, outward) > 0, f"{what}: face {k + 1} {face} faces into the domain")


# VTU and legacy VTK ---------------------------------------------------------------------------

def check_meshio_vtk(path, mesh, meshio):
    read = meshio.read(path)
    expect_points(read.points, mesh, "meshio points")
    expect_equal([block.type for block in read.cells], [mesh.type], "meshio cell blocks")
    expect_cells(read.cells[0].data, mesh, read.points, "meshio cells", 0)
    expect_meshio_numbers(read, mesh.node_count, mesh.element_count)


def check_vtk_reader(path, mesh, vtk, legacy):
    grid, name, points, cells = vtk_grid(path, vtk, legacy, mesh.vtk_type)
    expect_points(points, mesh, f"{name} points")
    expect_cells(cells, mesh, points, f"{name} cells", 0)
    expect_vtk_numbers(grid, name, vtk, legacy, mesh.node_count, mesh.element_count)


# Gmsh -----------------------------------------------------------------------------------------

def check_meshio_gmsh(path, mesh, meshio):
    read = meshio.read(path, file_format="gmsh")
    expect_points(read.points[:, :3], mesh, "meshio points")
    blocks = {block.type: block.data for block in read.cells}
    expect(mesh.type in blocks, f"meshio cell blocks {sorted(blocks)} hold no {mesh.type}")
    expect_cells(blocks[mesh.type], mesh, read.points, "meshio cells", 0)


def check_gmsh_module(path, mesh, gmsh, version):
    gmsh.initialize(["", "-v", "0"])
    try:
        gmsh.open(str(path))
        points = gmsh_points(gmsh, version, mesh.node_count)
        expect_points(points, mesh, "gmsh points")
        domain = 2 * mesh.dimension + 1
        types, tags, nodes = gmsh.model.mesh.getElements(mesh.dimension, domain)
        expect_equal(list(types), [mesh.gmsh_type], "gmsh element types of the domain")
        _, _, _, count, _, _ = gmsh.model.mesh.getElementProperties(mesh.gmsh_type)
        # Gmsh's own order back to VTK's, through meshio's table of the two.
        cells = [list(nodes[0][count * k:count * k + count]) for k in range(len(tags[0]))]
        expect_equal(len(cells), mesh.element_count, "gmsh number of elements")
        local, _ = gmsh.model.mesh.getIntegrationPoints(mesh.gmsh_type, "Gauss2")
        _, determinants, _ = gmsh.model.mesh.getJacobians(mesh.gmsh_type, local)
        expect(len(determinants) > 0 and min(determinants) > 0,
               f"gmsh: a cell's Jacobian is {min(determinants)}")
        for k, side in enumerate(mesh.sides()):
            face_nodes, _ = gmsh.model.mesh.getNodesForPhysicalGroup(mesh.dimension - 1, k + 1)
            expect_equal(sorted(int(n) for n in face_nodes), mesh.side_nodes(side),
                         f"gmsh {side} nodes")
            types, tags, nodes = gmsh.model.mesh.getElements(mesh.dimension - 1, k + 1)
            expect_equal(list(types), [mesh.gmsh_face_type], f"gmsh element types on {side}")
            per = len(nodes[0]) // len(tags[0])
            # A face's first nodes are its corners in Gmsh's order as in VTK's.
            faces = [nodes[0][per * f:per * f + mesh.face_nodes] for f in range(len(tags[0]))]
            expect_side_faces(faces, mesh, points, side, f"gmsh {side}")
    finally:
        gmsh.finalize()


# Abaqus ---------------------------------------------------------------------------------------

def check_meshio_abaqus(path, mesh, meshio):
    read = meshio.read(path, file_format="abaqus")
    expect_points(read.points[:, :mesh.dimension].tolist() if mesh.dimension == 2 else
                  read.points, _flat(mesh), "meshio points")
    expect_equal([block.type for block in read.cells], [mesh.type], "meshio cell blocks")
    points = [tuple(p) + (0.0,) * (3 - len(p)) for p in read.points.tolist()]
    cells = expect_cells(read.cells[0].data, mesh, points, "meshio cells", 0)
    for side in mesh.sides():
        # In the plane around the domain counter-clockwise, on a box in increasing number.
        nodes = [int(n) + 1 for n in read.point_sets[side]]
        expect_equal(nodes if mesh.dimension == 3 else sorted(nodes), mesh.side_nodes(side),
                     f"meshio node set {side}")
    surfaces = surfaces_of(path)
    expect_equal(sorted(surfaces), sorted(mesh.sides()), "abaqus surfaces")
    for side in mesh.sides():
        faces = []
        for elset, label in surfaces[side]:
            expect(elset in read.cell_sets, f"abaqus surface {side}: no element set {elset}")
            (elements,) = read.cell_sets[elset]
            corners = mesh.abaqus_faces[int(label[1:]) - 1]
            faces.extend([cells[int(e)][c] for c in corners] for e in elements)
        # A label names a face of the element, whichever way its nodes run.
        expect_side_faces(faces, mesh, points, side, f"abaqus surface {side}", oriented=False)


class _flat:
    """A mesh's points as Abaqus gives them: two coordinates in the plane."""

    def __init__(self, mesh):
        self.node_count = mesh.node_count
        self.points = [p[:mesh.dimension] for p in mesh.points]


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
    args = parser.parse_args()

    file_format = args.format.removesuffix("-binary")
    binary = args.format.endswith("-binary")
    meshio = need("meshio", "python3-meshio")
    if file_format in ("vtu", "vtk"):
        vtk = need("vtk", "python3-vtk9")
    if file_format in GMSH_VERSIONS:
        gmsh = need("gmsh", "python3-gmsh")
    checks = {
        "vtu": lambda p, m: (check_meshio_vtk(p, m, meshio), check_vtk_reader(p, m, vtk, False)),
        "vtk": lambda p, m: (check_vtk_encoding(p, binary), check_meshio_vtk(p, m, meshio),
                             check_vtk_reader(p, m, vtk, True)),
        **{name: lambda p, m, v=version: (v != "4.1" or check_msh_encoding(p, binary),
                                          check_meshio_gmsh(p, m, meshio),
                                          check_gmsh_module(p, m, gmsh, v),
                                          check_gmsh_program(p, args.gmsh))
           for name, version in GMSH_VERSIONS.items()},
        "inp": lambda p, m: check_meshio_abaqus(p, m, meshio),
    }
    failures = read_samples(args.fixture, args.work_dir, file_format, args.format,
                            ["--threads", args.threads] + (["--binary"] if binary else []),
                            lambda name, path, description: checks[file_format](
                                path, Mesh(description)),
                            # Abaqus has elements of the linear cells only.
                            wanted=lambda name: file_format != "inp" or
                            name.split("_")[0] in ("triangle", "tetra"))
    return report(failures, "MISMATCH")


if __name__ == "__main__":
    sys.exit(main())
