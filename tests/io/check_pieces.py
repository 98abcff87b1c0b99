"""Reads rectmesh-grid's .pvtu sets with VTK's parallel reader and each piece with meshio, and
holds them against the one-piece VTU of the same run: the merged mesh, matched by the global
node and element numbers, must be that mesh.

    /usr/bin/python3 check_pieces.py --grid RECTMESH_GRID --work-dir DIR

For each mesh of the table (rectangles under both rules and boxes under all six axis orders,
graded and uniform, ASCII and binary, pieces in one row, one column, a grid of blocks, blocks
along each axis of a box, uneven blocks, one element each, one piece) it holds:
- vtkXMLPUnstructuredGridReader reads the .pvtu without error, with the pieces it names;
- every global node number 1 .. nodes appears, every point of one number (a node on an edge or
  a face of two pieces or more) at the one-piece file's position of that node, exactly; merged by position
  (vtkMergePoints), the points are the nodes, each with its one number;
- every element number 1 .. elements appears once, a quad or a hexahedron whose corners, by
  their global node numbers, are that element's corners in the one-piece file, in order;
- the node and element arrays are Int64, as in every VTU the program writes;
- meshio reads each piece whole: its cells, points and arrays agree with the one-piece file the
  same way, and each point is a corner of one of its quads;
- a single piece (a .pvtu without --parts) is the one-piece file byte for byte.

For each set of the ghosts' table (--ghost-layers K: rectangles and boxes, quads, hexahedra and
simplices, K 1 and 2 and beyond the mesh, several counts of pieces, primes among them) it holds:
- the .pvtu's GhostLevel is K and it declares vtkGhostType, read by VTK's parallel reader as the
  merged mesh's cell ghost array, UInt8 of 0 and 1;
- the cells marked 0 in the pieces are the mesh's cells once each, and those of piece k are the
  cells of piece k of the same set without ghosts, in order;
- each piece's ghosts are exactly the cells of other pieces within K grid boxes of its own block
  along every axis, each marked 1 and each an owned cell of another piece;
- meshio reads every piece, its cells and points those of the one-piece file.
Exits 1 naming every mismatch, or naming the Debian package to install when a reader is missing.
"""

import argparse
import math
import pathlib
import subprocess
import sys
from xml.etree import ElementTree

from check_helpers import Failure, expect, expect_equal, need

VTK_QUAD = 9
VTK_HEXAHEDRON = 12
# --cells NAME: VTK's type and the cells a grid cell is cut into.
CELLS = {"quad": (VTK_QUAD, 1), "hexahedron": (VTK_HEXAHEDRON, 1), "triangle": (5, 2),
         "tetra": (10, 6), "quad9": (28, 1), "hexahedron27": (29, 1)}


# name, sizes as the command line gives them (rows, columns[, layers]), --parts (None: not
# given), further options
MESHES = (
    ("square-rows", (4, 4), 4, []),
    ("square-columns-binary", (4, 4), 4, ["--rule", "columns", "--binary"]),
    ("graded-uneven", (11, 17), 15, ["--grade", "1.13,0.9", "--box", "-1,0.5,2,3"]),
    ("graded-uneven-columns-binary", (11, 17), 15,
     ["--rule", "columns", "--grade", "1.13,0.9", "--binary"]),
    ("one-row-prime", (1, 10), 7, []),
    ("one-column", (9, 2), 3, ["--rule", "columns"]),
    ("every-element", (3, 3), 9, ["--binary"]),
    ("tie-in-six", (5, 7), 6, ["--rule", "narrowest", "--grade", "1.2,1"]),
    ("one-piece", (6, 9), None, ["--grade", "1.1,1.3"]),
    ("one-piece-binary", (6, 9), None, ["--binary", "--rule", "columns"]),
    # Boxes: every axis order, blocks along each axis and across all three.
    ("box-cube", (4, 4, 4), 8, []),
    ("box-graded-uneven-zyx-binary", (7, 11, 5), 30,
     ["--rule", "zyx", "--grade", "1.13,0.9,1.2", "--box=-1,0.5,-2,2,3,-0.5", "--binary"]),
    ("box-uneven-yzx", (3, 5, 7), 6, ["--rule", "yzx", "--grade", "1,1.1,0.95"]),
    ("box-long-narrowest-binary", (1, 40, 2), 4, ["--rule", "narrowest", "--binary"]),
    ("box-every-element-xzy", (2, 2, 2), 8, ["--rule", "xzy"]),
    ("box-deep-yxz", (3, 3, 30), 3, ["--rule", "yxz", "--grade", "1,1,1.05"]),
    ("box-one-piece-zxy-binary", (2, 3, 4), None, ["--binary", "--rule", "zxy"]),
    # Pieces of the other cells: blocks of grid cells, each cut whole.
    ("triangles-in-four", (4, 5), 4, ["--cells", "triangle", "--rule", "columns"]),
    ("quad9-graded-binary", (3, 7), 3, ["--cells", "Quad9", "--grade", "1.2,0.8", "--binary"]),
    ("box-tetra-in-eight", (4, 4, 4), 8, ["--cells", "tetra", "--rule", "zyx"]),
    ("box-hexahedron27-binary", (2, 3, 5), 4, ["--cells", "hexahedron27", "--binary"]),
)

# name, sizes, --parts, --ghost-layers, further options
GHOSTED = (
    ("ghosts-quads-prime", (5, 7), 3, 1, []),
    ("ghosts-quads-grid-binary", (6, 6), 4, 2, ["--binary", "--rule", "columns"]),
    ("ghosts-quads-one-row-beyond", (1, 10), 7, 2, ["--grade", "1.1,1"]),
    ("ghosts-quads-every-element", (3, 3), 9, 1, ["--binary"]),
    ("ghosts-triangles-prime", (4, 10), 5, 2, ["--cells", "triangle"]),
    ("ghosts-one-piece", (3, 4), 1, 1, []),
    ("ghosts-box-cube", (4, 4, 4), 8, 1, ["--binary"]),
    ("ghosts-box-prime-zyx", (3, 4, 14), 7, 2, ["--rule", "zyx"]),
    ("ghosts-box-tetra", (3, 4, 5), 6, 1, ["--cells", "tetra", "--binary"]),
    ("ghosts-box-hexahedron27-beyond", (2, 3, 4), 4, 2, ["--cells", "hexahedron27"]),
)


class Whole:
    """The one-piece VTU as VTK reads it: positions by node number, corners by element number."""

    def __init__(self, path, vtk):
        reader = vtk.vtkXMLUnstructuredGridReader()
        reader.SetFileName(str(path))
        reader.Update()
        expect(reader.GetErrorCode() == 0, f"{path}: vtkXMLUnstructuredGridReader error")
        grid = reader.GetOutput()
        nodes = grid.GetPointData().GetArray("node")
        elements = grid.GetCellData().GetArray("element")
        self.positions = {int(nodes.GetValue(k)): grid.GetPoint(k)
                          for k in range(grid.GetNumberOfPoints())}
        self.corners = {}
        for k in range(grid.GetNumberOfCells()):
            ids = grid.GetCell(k).GetPointIds()
            self.corners[int(elements.GetValue(k))] = [int(nodes.GetValue(ids.GetId(i)))
                                                       for i in range(ids.GetNumberOfIds())]
        expect_equal(sorted(self.positions), list(range(1, len(self.positions) + 1)),
                     f"{path}: node numbers")
        expect_equal(sorted(self.corners), list(range(1, len(self.corners) + 1)),
                     f"{path}: element numbers")


def check_merged(pvtu, whole, pieces, cell_type, vtk):
    reader = vtk.vtkXMLPUnstructuredGridReader()
    reader.SetFileName(str(pvtu))
    reader.Update()
    expect_equal(reader.GetErrorCode(), 0, "vtkXMLPUnstructuredGridReader error code")
    expect_equal(reader.GetNumberOfPieces(), pieces, "vtkXMLPUnstructuredGridReader pieces")
    grid = reader.GetOutput()
    point_data = grid.GetPointData().GetArray("node")
    cell_data = grid.GetCellData().GetArray("element")
    expect(point_data is not None and cell_data is not None, "merged mesh: no node or element array")
    expect_equal(point_data.GetDataType(), vtk.VTK_TYPE_INT64, "merged mesh: type of node")
    expect_equal(cell_data.GetDataType(), vtk.VTK_TYPE_INT64, "merged mesh: type of element")
    nodes = [int(point_data.GetValue(k)) for k in range(grid.GetNumberOfPoints())]
    for k, node in enumerate(nodes):
        expect(node in whole.positions, f"merged mesh: point {k} has node number {node}")
        expect_equal(grid.GetPoint(k), whole.positions[node],
                     f"merged mesh: point {k} (node {node})")
    expect_equal(sorted(set(nodes)), sorted(whole.positions), "merged mesh: node numbers")
    shared = len(nodes) - len(set(nodes))
    expect(pieces == 1 or shared > 0, "merged mesh: no node appears in two pieces")
    # Merged by position alone, the points are the nodes: each merged point has one number, and
    # no two numbers one position.
    locator = vtk.vtkMergePoints()
    locator.InitPointInsertion(vtk.vtkPoints(), grid.GetBounds())
    numbers_at = {}
    merged = vtk.reference(0)
    for k, node in enumerate(nodes):
        locator.InsertUniquePoint(grid.GetPoint(k), merged)
        numbers_at.setdefault(int(merged), set()).add(node)
    expect_equal(len(numbers_at), len(whole.positions), "merged mesh: points after merging")
    expect(all(len(numbers) == 1 for numbers in numbers_at.values()),
           "merged mesh: a merged point with two node numbers")
    expect_equal(grid.GetNumberOfCells(), len(whole.corners), "merged mesh: number of cells")
    seen = set()
    for k in range(grid.GetNumberOfCells()):
        expect_equal(grid.GetCellType(k), cell_type, f"merged mesh: type of cell {k}")
        element = int(cell_data.GetValue(k))
        expect(element not in seen, f"merged mesh: element {element} twice")
        seen.add(element)
        ids = grid.GetCell(k).GetPointIds()
        corners = [nodes[ids.GetId(i)] for i in range(ids.GetNumberOfIds())]
        expect_equal(corners, whole.corners.get(element), f"merged mesh: corners of element "
                                                          f"{element}")
    return shared


def check_piece(path, whole, cell_name, meshio):
    mesh = meshio.read(path)
    expect_equal([block.type for block in mesh.cells], [cell_name],
                 f"meshio {path.name}: cell blocks")
    nodes = [int(n) for n in mesh.point_data["node"]]
    elements = [int(e) for e in mesh.cell_data["element"][0]]
    expect_equal(len(nodes), len(mesh.points), f"meshio {path.name}: node array length")
    expect_equal(len(set(nodes)), len(nodes), f"meshio {path.name}: a node number twice")
    for point, node in zip(mesh.points, nodes):
        x, y, z = (float(v) for v in point)
        expect_equal((x, y, z), whole.positions.get(node), f"meshio {path.name}: node {node}")
    used = set()
    for cell, element in zip(mesh.cells[0].data, elements):
        corners = [nodes[int(i)] for i in cell]
        expect_equal(corners, whole.corners.get(element),
                     f"meshio {path.name}: corners of element {element}")
        used.update(int(i) for i in cell)
    expect_equal(len(used), len(nodes), f"meshio {path.name}: points that are no corner")
    return len(elements)


def check_mesh(args, name, sizes, parts, options, vtk, meshio):
    folder = args.work_dir / name
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    whole_path = folder / "whole.vtu"
    set_path = folder / "set.pvtu"
    command = [args.grid] + [str(size) for size in sizes] + [
        "--quiet", "-o", str(whole_path), "-o", str(set_path)] + options
    if parts is not None:
        command += ["--parts", str(parts)]
    subprocess.run(command, check=True)
    pieces = parts or 1
    expect_equal(sorted(p.name for p in folder.iterdir()),
                 sorted(["whole.vtu", "set.pvtu"] + [f"set_{k}.vtu" for k in range(pieces)]),
                 "files written")
    box = len(sizes) == 3
    cell_name = (options[options.index("--cells") + 1].lower() if "--cells" in options
                 else "hexahedron" if box else "quad")
    cell_type, cut = CELLS[cell_name]
    element_count = cut * math.prod(sizes)
    whole = Whole(whole_path, vtk)
    expect_equal(len(whole.corners), element_count, "one-piece file: elements")
    shared = check_merged(set_path, whole, pieces, cell_type, vtk)
    elements = sum(check_piece(folder / f"set_{k}.vtu", whole, cell_name, meshio)
                   for k in range(pieces))
    expect_equal(elements, element_count, "meshio: elements of all pieces")
    if pieces == 1:
        expect((folder / "set_0.vtu").read_bytes() == whole_path.read_bytes(),
               "the one piece differs from the one-piece file")
    return pieces, shared


def cells_of(path, vtk):
    """A piece's element numbers and vtkGhostType values (None without it), as VTK reads them."""
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(str(path))
    reader.Update()
    expect_equal(reader.GetErrorCode(), 0, f"{path.name}: vtkXMLUnstructuredGridReader error")
    grid = reader.GetOutput()
    elements = grid.GetCellData().GetArray("element")
    ghosts = grid.GetCellData().GetArray("vtkGhostType")
    count = grid.GetNumberOfCells()
    numbers = [int(elements.GetValue(k)) for k in range(count)]
    if ghosts is None:
        return numbers, None
    expect_equal(ghosts.GetDataType(), vtk.VTK_UNSIGNED_CHAR, f"{path.name}: type of vtkGhostType")
    return numbers, [int(ghosts.GetValue(k)) for k in range(count)]


def grid_box(element, sizes, cut):
    """The grid box (x, y[, z], from 0) element (from 1) is a cell of."""
    box = (element - 1) // cut
    columns, rows = sizes[1], sizes[0]
    place = (box % columns, (box // columns) % rows)
    return place + ((box // (columns * rows),) if len(sizes) == 3 else ())


def check_ghosted(args, name, sizes, parts, layers, options, vtk, meshio):
    folder = args.work_dir / name
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    whole_path = folder / "whole.vtu"
    base = [args.grid] + [str(size) for size in sizes] + ["--quiet"] + options
    subprocess.run(base + ["-o", str(whole_path), "-o", str(folder / "plain.pvtu"),
                           "--parts", str(parts)], check=True)
    subprocess.run(base + ["-o", str(folder / "set.pvtu"), "--parts", str(parts),
                           "--ghost-layers", str(layers)], check=True)
    pvtu = ElementTree.parse(folder / "set.pvtu").getroot().find("PUnstructuredGrid")
    expect_equal(pvtu.get("GhostLevel"), str(layers), "set.pvtu: GhostLevel")
    declared = {array.get("Name"): array.get("type") for array in pvtu.find("PCellData")}
    expect_equal(declared.get("vtkGhostType"), "UInt8", "set.pvtu: vtkGhostType declared")

    box = len(sizes) == 3
    cell_name = (options[options.index("--cells") + 1].lower() if "--cells" in options
                 else "hexahedron" if box else "quad")
    cell_type, cut = CELLS[cell_name]
    whole = Whole(whole_path, vtk)
    # Along x, y and z, as grid_box gives them.
    extents = (sizes[1], sizes[0]) + ((sizes[2],) if box else ())

    pieces = []
    owner = {}
    for k in range(parts):
        numbers, ghosts = cells_of(folder / f"set_{k}.vtu", vtk)
        expect(ghosts is not None, f"set_{k}.vtu: no vtkGhostType array")
        expect(set(ghosts) <= {0, 1}, f"set_{k}.vtu: vtkGhostType values {sorted(set(ghosts))}")
        owned = [e for e, ghost in zip(numbers, ghosts) if ghost == 0]
        plain, none = cells_of(folder / f"plain_{k}.vtu", vtk)
        expect(none is None, f"plain_{k}.vtu: a vtkGhostType array without ghost layers")
        expect_equal(owned, plain, f"set_{k}.vtu: the owned cells, against plain_{k}.vtu's")
        for element in owned:
            expect(element not in owner, f"element {element} owned by pieces {owner.get(element)} "
                                         f"and {k}")
            owner[element] = k
        pieces.append((numbers, ghosts))
        check_piece(folder / f"set_{k}.vtu", whole, cell_name, meshio)
    expect_equal(sorted(owner), sorted(whole.corners), "the owned cells of all pieces")

    ghost_count = 0
    for k, (numbers, ghosts) in enumerate(pieces):
        boxes = [grid_box(e, sizes, cut) for e, ghost in zip(numbers, ghosts) if ghost == 0]
        low = [min(b[a] for b in boxes) for a in range(len(extents))]
        high = [max(b[a] for b in boxes) for a in range(len(extents))]
        expect_equal(len(set(boxes)), math.prod(h - l + 1 for l, h in zip(low, high)),
                     f"set_{k}.vtu: grid boxes of the owned cells fill their bounding block")
        near = {e for e in whole.corners
                if all(low[a] - layers <= grid_box(e, sizes, cut)[a] <= high[a] + layers
                       for a in range(len(extents)))}
        expected = sorted(near - {e for e in owner if owner[e] == k})
        found = sorted(e for e, ghost in zip(numbers, ghosts) if ghost == 1)
        expect_equal(found, expected, f"set_{k}.vtu: the ghost cells, those within {layers} "
                                      f"grid boxes of block {low} .. {high}")
        for element in found:
            expect(owner.get(element, k) != k, f"set_{k}.vtu: ghost {element} is its own")
        ghost_count += len(found)
    expect(parts == 1 or ghost_count > 0, "no piece has a ghost")

    reader = vtk.vtkXMLPUnstructuredGridReader()
    reader.SetFileName(str(folder / "set.pvtu"))
    reader.Update()
    expect_equal(reader.GetErrorCode(), 0, "set.pvtu: vtkXMLPUnstructuredGridReader error code")
    grid = reader.GetOutput()
    marks = grid.GetCellGhostArray()
    expect(marks is not None, "set.pvtu: VTK finds no cell ghost array in the merged mesh")
    elements = grid.GetCellData().GetArray("element")
    merged_owned = sorted(int(elements.GetValue(c)) for c in range(grid.GetNumberOfCells())
                          if marks.GetValue(c) & vtk.vtkDataSetAttributes.DUPLICATECELL == 0)
    expect_equal(merged_owned, sorted(whole.corners), "set.pvtu: the merged mesh's owned cells")
    expect_equal(grid.GetNumberOfCells(), len(whole.corners) + ghost_count,
                 "set.pvtu: cells of the merged mesh")
    return parts, ghost_count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", required=True)
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    vtk = need("vtk", "python3-vtk9")
    meshio = need("meshio", "python3-meshio")
    failures = []
    for name, sizes, parts, options in MESHES:
        try:
            pieces, shared = check_mesh(args, name, sizes, parts, options, vtk, meshio)
            print(f"{name}: {' x '.join(str(size) for size in sizes)} in {pieces} piece(s), "
                  f"{shared} points repeated where pieces meet, read back whole")
        except (Failure, subprocess.CalledProcessError) as failure:
            failures.append(f"{name}: {failure}")
    for name, sizes, parts, layers, options in GHOSTED:
        try:
            pieces, ghosts = check_ghosted(args, name, sizes, parts, layers, options, vtk, meshio)
            print(f"{name}: {' x '.join(str(size) for size in sizes)} in {pieces} piece(s) with "
                  f"{layers} ghost layer(s), {ghosts} ghost cells, read back whole")
        except (Failure, subprocess.CalledProcessError) as failure:
            failures.append(f"{name}: {failure}")
    for failure in failures:
        print(f"MISMATCH {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
