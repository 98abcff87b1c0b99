"""Reads every sample mesh, written in one format by write_fixture, with that format's own readers
and holds what they return against what the library holds (the fixture's JSON): every position,
every cell's corners in order, cell types, the node and element arrays, the boundary sets.

    /usr/bin/python3 check_readers.py --fixture WRITE_FIXTURE --format FORMAT --gmsh GMSH
        --work-dir DIR

FORMAT is vtu, vtu-binary, vtk, vtk-binary, msh, msh-binary, msh2, inp or svg; each file has its format's
extension (.msh for msh2 too, as users write it). Exits 1 naming every mismatch, or naming the
Debian package to install when a reader is missing.
"""

import argparse
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

from check_helpers import (EXTENSIONS, GMSH_VERSIONS, Failure, check_gmsh_program,
                           check_msh_encoding, check_vtk_encoding, expect, expect_equal,
                           expect_gmsh_groups, expect_meshio_numbers, expect_numbers,
                           expect_vtk_numbers, gmsh_points, msh_entities, need, read_samples,
                           report, surfaces_of, vtk_grid)

SIDES = ("bottom", "right", "top", "left")
VTK_QUAD = 9
GMSH_LINE = 1
GMSH_QUAD = 4 - 1  # Gmsh's element type of a 4-node quadrangle is 3


def expect_points(points, expected, what):
    """Exact positions: the writers' shortest forms must read back to the very same doubles."""
    expect_equal(len(points), len(expected["points"]), f"{what}: number of points")
    for k, (point, (x, y)) in enumerate(zip(points, expected["points"])):
        z = point[2] if len(point) > 2 else 0.0
        expect((float(point[0]), float(point[1]), float(z)) == (x, y, 0.0),
               f"{what}: point {k} (node {k + 1}) read {tuple(point)}, the library holds ({x!r}, "
               f"{y!r})")


def expect_cells(cells, expected, what, base):
    """Cells as node lists in corner order; base is what node 1 is called in the file."""
    expect_equal(len(cells), len(expected["cells"]), f"{what}: number of cells")
    for k, (cell, nodes) in enumerate(zip(cells, expected["cells"])):
        expect_equal([int(n) - base + 1 for n in cell], nodes, f"{what}: corners of element {k + 1}")


# VTK XML and legacy ---------------------------------------------------------------------------

def check_meshio_vtk(path, expected, meshio):
    mesh = meshio.read(path)
    expect_points(mesh.points, expected, "meshio points")
    expect_equal([block.type for block in mesh.cells], ["quad"], "meshio cell blocks")
    expect_cells(mesh.cells[0].data, expected, "meshio cells", 0)
    expect_meshio_numbers(mesh, len(expected["points"]), len(expected["cells"]))


def check_vtk_reader(path, expected, vtk, legacy):
    grid, name, points, cells = vtk_grid(path, vtk, legacy, VTK_QUAD)
    expect_points(points, expected, f"{name} points")
    expect_cells(cells, expected, f"{name} cells", 0)
    expect_vtk_numbers(grid, name, vtk, legacy, len(expected["points"]), len(expected["cells"]))


# Gmsh -----------------------------------------------------------------------------------------

# Every physical group as (dimension, tag), and the entity (dimension, elementary tag) that holds
# its elements: the same in MSH 4.1 and 2.2. No two entities share a tag, whatever their
# dimensions, so that readers that number regions by entity tag alone find each group apart.
GMSH_GROUPS = {"bottom": (1, 1), "right": (1, 2), "top": (1, 3), "left": (1, 4), "domain": (2, 5)}
GMSH_ENTITIES = {"bottom": (1, 1), "right": (1, 2), "top": (1, 3), "left": (1, 4),
                 "domain": (2, 5)}


def meshio_cells_by_tag(mesh, cell_type, data_name):
    """{tag: [cell as 1-based node numbers, ...]} over all blocks of cell_type, in file order: one
    block per entity in MSH 4.1, one per run of a type in 2.2."""
    cells = {}
    for block, tags in zip(mesh.cells, mesh.cell_data[data_name]):
        if block.type == cell_type:
            expect_equal(len(tags), len(block.data), f"meshio {data_name} of a {cell_type} block")
            for cell, tag in zip(block.data, tags):
                cells.setdefault(int(tag), []).append([int(n) + 1 for n in cell])
    return cells


def meshio_cell_set(mesh, name):
    """The cells of meshio's cell set name as (type, 1-based node numbers)."""
    expect_equal(len(mesh.cell_sets[name]), len(mesh.cells), f"meshio blocks of cell set {name}")
    return [(block.type, [int(n) + 1 for n in block.data[int(k)]])
            for block, indices in zip(mesh.cells, mesh.cell_sets[name]) for k in indices]


def check_meshio_gmsh(path, expected, meshio, version):
    mesh = meshio.read(path)
    expect_points(mesh.points, expected, "meshio points")
    groups = {name: (int(dim), int(tag)) for name, (tag, dim) in mesh.field_data.items()}
    expect_equal(groups, GMSH_GROUPS, "meshio physical groups (field data)")
    expect_equal(sorted({block.type for block in mesh.cells}), ["line", "quad"],
                 "meshio cell types")
    quads = [block for block in mesh.cells if block.type == "quad"]
    expect_equal(len(quads), 1, "meshio quad blocks")
    expect_cells(quads[0].data, expected, "meshio quads", 0)
    quad_cells = [[int(n) + 1 for n in cell] for cell in quads[0].data]
    side_edges = {side: expected["boundary"][side]["edges"] for side in SIDES}

    for data_name, tags in (("gmsh:physical", GMSH_GROUPS), ("gmsh:geometrical", GMSH_ENTITIES)):
        # The tags first, so that a wrong tag shows as that and not as every cell.
        quads_by_tag = meshio_cells_by_tag(mesh, "quad", data_name)
        expect_equal(sorted(quads_by_tag), [tags["domain"][1]], f"meshio {data_name} of the quads")
        expect_equal(quads_by_tag[tags["domain"][1]], quad_cells, f"meshio {data_name} quads")
        lines_by_tag = meshio_cells_by_tag(mesh, "line", data_name)
        expect_equal(sorted(lines_by_tag), sorted(tags[side][1] for side in SIDES),
                     f"meshio {data_name} of the lines")
        for side in SIDES:
            expect_equal(lines_by_tag[tags[side][1]], side_edges[side],
                         f"meshio lines of {data_name} {tags[side][1]} ({side})")
    expect(GMSH_ENTITIES["domain"][1] not in meshio_cells_by_tag(mesh, "line", "gmsh:geometrical"),
           "meshio: the quads' gmsh:geometrical tag is also a curve's")

    if version == "4.1":
        # meshio makes cell sets of the physical groups of MSH 4.1 only; of 2.2 it keeps the tags.
        expect_equal(sorted(name for name in mesh.cell_sets if not name.startswith("gmsh:")),
                     sorted(GMSH_GROUPS), "meshio cell sets")
        expect_equal(meshio_cell_set(mesh, "domain"), [("quad", cell) for cell in quad_cells],
                     "meshio cell set domain")
        for side in SIDES:
            expect_equal(meshio_cell_set(mesh, side), [("line", edge) for edge in side_edges[side]],
                         f"meshio cell set {side}")


def check_gmsh_module(path, expected, gmsh, version):
    gmsh.initialize(["check_readers", "-v", "2"])
    try:
        gmsh.open(str(path))
        points = gmsh_points(gmsh, version, len(expected["points"]))
        expect_points(points, expected, "gmsh nodes")
        expect_gmsh_groups(gmsh, GMSH_GROUPS, GMSH_ENTITIES)

        _, surface = GMSH_ENTITIES["domain"]
        types, element_tags, nodes = gmsh.model.mesh.getElements(2, surface)
        expect_equal(list(types), [GMSH_QUAD], "gmsh element types on the surface")
        expect_numbers(element_tags[0], len(expected["cells"]), "gmsh quad tags")
        expect_cells([nodes[0][4 * k:4 * k + 4] for k in range(len(element_tags[0]))], expected,
                     "gmsh quads", 1)
        line_tags = []
        for side in SIDES:
            dim, tag = GMSH_GROUPS[side]
            side_nodes, _ = gmsh.model.mesh.getNodesForPhysicalGroup(dim, tag)
            expect_equal(sorted(int(n) for n in side_nodes),
                         sorted(expected["boundary"][side]["nodes"]), f"gmsh {side} nodes")
            types, element_tags, nodes = gmsh.model.mesh.getElements(*GMSH_ENTITIES[side])
            expect_equal(list(types), [GMSH_LINE], f"gmsh element types on {side}")
            line_tags.extend(int(t) for t in element_tags[0])
            edges = [[int(nodes[0][2 * k]), int(nodes[0][2 * k + 1])]
                     for k in range(len(nodes[0]) // 2)]
            expect_equal(edges, expected["boundary"][side]["edges"], f"gmsh {side} lines")
        # The lines are numbered on after the quads, side after side.
        cells = len(expected["cells"])
        expect_equal(line_tags, list(range(cells + 1, cells + len(line_tags) + 1)),
                     "gmsh line tags")
    finally:
        gmsh.finalize()


def check_msh_entities(path, expected, binary):
    """The entities' boxes, exactly the extremes of their nodes, their groups and the surface's
    bounding curves."""
    entities = msh_entities(check_msh_encoding(path, binary), binary)

    def box(points):
        xs = [x for x, _ in points]
        ys = [y for _, y in points]
        return (min(xs), min(ys), 0.0, max(xs), max(ys), 0.0)

    wanted = {GMSH_ENTITIES[side]: (box([expected["points"][n - 1]
                                         for n in expected["boundary"][side]["nodes"]]),
                                    (GMSH_GROUPS[side][1],), ())
              for side in SIDES}
    wanted[GMSH_ENTITIES["domain"]] = (box(expected["points"]), (GMSH_GROUPS["domain"][1],),
                                       tuple(GMSH_ENTITIES[side][1] for side in SIDES))
    expect_equal(entities, wanted, "MSH $Entities")


def check_gmsh_empty(path, gmsh, gmsh_program):
    """A mesh without elements: a file gmsh reads, holding nothing."""
    gmsh.initialize(["check_readers", "-v", "2"])
    try:
        gmsh.open(str(path))
        expect_equal(len(gmsh.model.mesh.getNodes()[0]), 0, "gmsh nodes of the empty mesh")
        expect_equal(list(gmsh.model.mesh.getElements()[0]), [], "gmsh elements of the empty mesh")
    finally:
        gmsh.finalize()
    check_gmsh_program(path, gmsh_program, empty=True)


# Abaqus ---------------------------------------------------------------------------------------

def check_meshio_abaqus(path, expected, meshio):
    mesh = meshio.read(path, file_format="abaqus")
    expect_points(mesh.points, expected, "meshio points")
    expect_equal([block.type for block in mesh.cells], ["quad"], "meshio cell blocks")
    expect_cells(mesh.cells[0].data, expected, "meshio cells", 0)
    expect_equal(sorted(mesh.point_sets), sorted(SIDES), "meshio node sets")
    for side in SIDES:
        expect_equal([int(n) + 1 for n in mesh.point_sets[side]],
                     expected["boundary"][side]["nodes"], f"meshio node set {side}")
    expect_equal(sorted(mesh.cell_sets), sorted(("domain",) + tuple(f"{s}_elements" for s in SIDES)),
                 "meshio element sets")
    (domain,) = mesh.cell_sets["domain"]
    expect_equal([int(k) for k in domain], list(range(len(expected["cells"]))),
                 "meshio element set domain")
    faces = side_faces(expected)
    for side in SIDES:
        (elements,) = mesh.cell_sets[f"{side}_elements"]
        expect_equal([int(k) + 1 for k in elements], [element for element, _ in faces[side]],
                     f"meshio element set {side}_elements")
    expect_equal(surfaces_of(path), {side: [(f"{side}_elements", label)
                                            for label in sorted({f"S{face + 1}"
                                                                 for _, face in faces[side]})]
                                     for side in SIDES}, "abaqus surfaces")


def side_faces(expected):
    """For each side, (element, face) along its edges: the element whose corners k and k + 1 are
    the edge's nodes, face k (S1 = corners 1-2 ... S4 = corners 4-1)."""
    faces = {}
    for side in SIDES:
        faces[side] = []
        for a, b in expected["boundary"][side]["edges"]:
            found = [(number, k) for number, cell in enumerate(expected["cells"], start=1)
                     for k in range(4) if {cell[k], cell[(k + 1) % 4]} == {a, b}]
            expect_equal(len(found), 1, f"elements with the {side} edge {a}-{b} as a face")
            faces[side].extend(found)
    return faces


# SVG ------------------------------------------------------------------------------------------

SVG = "{http://www.w3.org/2000/svg}"
# Which numbers each picture shows ("all", "some" or none): a number is drawn where it fits.
SVG_LABELS = {
    "1x1": ("all", "all"),
    "3x1": ("all", "all"),
    "2x3": ("all", "all"),
    "graded": ("all", "all"),
    "wide-columns": ("all", "all"),
    "narrowest-tall": ("all", "all"),
    "narrowest-wide": ("all", "all"),
    "fine": ("all", "some"),
    "strip": (None, None),
}
PIXEL = 0.006  # the picture's coordinates have two decimals
BORDER = 24.0
SMALLEST_CELL = 8.0  # pixels a side, unless the canvas would pass its largest side
LARGEST_SIDE = 4096
DIGIT = 0.6  # a digit's width against the font size


def text_box(text):
    """A number's box in pixels (left, top, right, bottom), from its anchor and font."""
    font = float(text.get("font-size"))
    width = DIGIT * font * len(text.text)
    x, y = float(text.get("x")), float(text.get("y"))
    left = x - width / 2 if text.get("text-anchor") == "middle" else x
    return left, y - 0.75 * font, left + width, y


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_svg(path, expected, mesh_name):
    root = ElementTree.parse(path).getroot()
    expect_equal(root.tag, SVG + "svg", "svg root")
    width, height = float(root.get("width")), float(root.get("height"))
    expect_equal(root.get("viewBox"), f"0 0 {width:g} {height:g}", "svg viewBox")
    groups = {g.get("class"): g for g in root.iter(SVG + "g")}
    polygons = list(groups["elements"].iter(SVG + "polygon"))
    expect_equal(len(polygons), len(expected["cells"]), "svg polygons, one per element")
    expect_equal(len(list(root.iter(SVG + "polygon"))), len(polygons), "svg polygons in all")

    # One scale for x and y (the mesh keeps its proportions), x to the right, y upwards, the
    # mesh a border's width inside the canvas on every side: at least BORDER, wider for long
    # node numbers.
    xs = [x for x, _ in expected["points"]]
    ys = [y for _, y in expected["points"]]
    drawn = [tuple(map(float, p.split(","))) for polygon in polygons
             for p in polygon.get("points").split()]
    border = min(x for x, _ in drawn)
    expect(border >= BORDER and abs(min(y for _, y in drawn) - border) <= PIXEL,
           f"svg: the mesh starts at ({border}, {min(y for _, y in drawn)}), not a border's width "
           f"({BORDER} or more) from the canvas' top left corner")
    scale = (max(width, height) - 2 * border) / max(max(xs) - min(xs), max(ys) - min(ys))
    expect(abs(width - 2 * border - (max(xs) - min(xs)) * scale) < 1 and
           abs(height - 2 * border - (max(ys) - min(ys)) * scale) < 1,
           f"svg canvas {width} x {height} does not keep the mesh's proportions")

    def pixel(x, y):
        return border + (x - min(xs)) * scale, border + (max(ys) - y) * scale

    def near(a, b, what):
        expect(abs(a[0] - b[0]) <= PIXEL and abs(a[1] - b[1]) <= PIXEL,
               f"{what}: drawn at {a}, belongs at {b}")

    smallest = float("inf")
    for k, (polygon, nodes) in enumerate(zip(polygons, expected["cells"])):
        corners = [tuple(map(float, p.split(","))) for p in polygon.get("points").split()]
        expect_equal(len(corners), 4, f"svg corners of element {k + 1}")
        for corner, node in zip(corners, nodes):
            near(corner, pixel(*expected["points"][node - 1]), f"svg element {k + 1} node {node}")
        smallest = min(smallest, abs(corners[1][0] - corners[0][0]),
                       abs(corners[3][1] - corners[0][1]))
    expect(smallest >= SMALLEST_CELL - PIXEL or max(width, height) == LARGEST_SIDE,
           f"svg: a cell of {smallest} pixels in a canvas of {width} x {height}")

    boxes = []
    element_labels, node_labels = SVG_LABELS[mesh_name]
    expect_equal("element-numbers" in groups, element_labels is not None, "svg element numbers")
    expect_equal("node-numbers" in groups, node_labels is not None, "svg node numbers")
    if element_labels:
        texts = list(groups["element-numbers"].iter(SVG + "text"))
        numbers = [int(t.text) for t in texts]
        expect(numbers == sorted(set(numbers)), f"svg element numbers {numbers} not increasing")
        expect_equal(len(numbers) == len(expected["cells"]), element_labels == "all",
                     "svg every element numbered")
        for text, number in zip(texts, numbers):
            text.set("font-size", groups["element-numbers"].get("font-size"))
            text.set("text-anchor", "middle")
            corners = [pixel(*expected["points"][n - 1]) for n in expected["cells"][number - 1]]
            box = text_box(text)
            expect(min(c[0] for c in corners) < box[0] and box[2] < max(c[0] for c in corners)
                   and min(c[1] for c in corners) < box[1] and box[3] < max(c[1] for c in corners),
                   f"svg element number {number} at {box} does not lie inside its element")
            boxes.append((f"element {number}", box))
    if node_labels:
        texts = list(groups["node-numbers"].iter(SVG + "text"))
        numbers = [int(t.text) for t in texts]
        expect(numbers == sorted(set(numbers)), f"svg node numbers {numbers} not increasing")
        expect_equal(len(numbers) == len(expected["points"]), node_labels == "all",
                     "svg every node numbered")
        for text, number in zip(texts, numbers):
            text.set("font-size", groups["node-numbers"].get("font-size"))
            px, py = pixel(*expected["points"][number - 1])
            expect(0 < float(text.get("x")) - px < 8 and 0 < py - float(text.get("y")) < 8,
                   f"svg node number {number} is not beside its node at ({px}, {py})")
            box = text_box(text)
            expect(0 <= box[0] and box[2] <= width and 0 <= box[1] and box[3] <= height,
                   f"svg node number {number} at {box} leaves the canvas")
            boxes.append((f"node {number}", box))
    # Numbers never cover each other (boxes sorted by left edge, so only neighbours are compared).
    boxes.sort(key=lambda item: item[1][0])
    for k, (name, box) in enumerate(boxes):
        for other_name, other in boxes[k + 1:]:
            if other[0] >= box[2]:
                break
            expect(not overlap(box, other), f"svg numbers of {name} and {other_name} overlap")


# ----------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--format", required=True,
                        choices=["vtu", "vtu-binary", "vtk", "vtk-binary", "msh", "msh-binary",
                                 "msh2", "inp", "svg"])
    parser.add_argument("--gmsh", default="")
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()

    checks = {
        "vtu": lambda p, e, m: (check_meshio_vtk(p, e, meshio), check_vtk_reader(p, e, vtk, False)),
        "vtk": lambda p, e, m: (check_vtk_encoding(p, binary), check_meshio_vtk(p, e, meshio),
                                check_vtk_reader(p, e, vtk, True)),
        **{name: lambda p, e, m, v=version: (v != "4.1" or check_msh_entities(p, e, binary),
                                             check_meshio_gmsh(p, e, meshio, v),
                                             check_gmsh_module(p, e, gmsh, v),
                                             check_gmsh_program(p, args.gmsh))
           for name, version in GMSH_VERSIONS.items()},
        "inp": lambda p, e, m: check_meshio_abaqus(p, e, meshio),
        "svg": lambda p, e, m: check_svg(p, e, m),
    }
    file_format = args.format.removesuffix("-binary")
    binary = args.format.endswith("-binary")
    if file_format != "svg":
        meshio = need("meshio", "python3-meshio")
    if file_format in ("vtu", "vtk"):
        vtk = need("vtk", "python3-vtk9")
    if file_format in GMSH_VERSIONS:
        gmsh = need("gmsh", "python3-gmsh")
    failures = read_samples(args.fixture, args.work_dir, file_format, args.format,
                            ["--binary"] if binary else [],
                            lambda name, path, expected: checks[file_format](path, expected, name))
    if file_format in GMSH_VERSIONS:
        # meshio 5.0 reads no Gmsh file without nodes, so only gmsh proves this one.
        path = args.work_dir / f"empty.{EXTENSIONS.get(file_format, file_format)}"
        subprocess.run([args.fixture, "empty", file_format, str(path)] +
                       (["--binary"] if binary else []), check=True)
        try:
            if file_format == "msh":
                check_msh_encoding(path, binary)
            check_gmsh_empty(path, gmsh, args.gmsh)
            print(f"empty: {args.format} read back empty")
        except Failure as mismatch:
            failures.append(f"empty: {mismatch}")
    return report(failures, "MISMATCH")


if __name__ == "__main__":
    sys.exit(main())
