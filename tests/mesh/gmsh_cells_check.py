"""Reads boxes of every new cell type back with Gmsh's own reader and its element geometry.

The program given by --write-msh writes each case as MSH 2.2 on the unit square or cube. The gmsh
module reads it and evaluates each element's Jacobian at its integration points through Gmsh's
node order, so a cell whose nodes are out of Gmsh's order (hexahedron27's permutation among them)
folds: every determinant must be positive and the cells' volumes must fill the box. Each side's
physical group must lie on its plane and its faces' areas must add up to the side's; a face's
normal, by its node order, must point out of the box. `gmsh -check` reads each file too.
"""

import argparse
import pathlib
import subprocess
import sys

try:
    import gmsh
except ImportError:
    sys.exit("gmsh_cells_check: the gmsh Python module is missing; "
             "install Debian's python3-gmsh (it belongs to /usr/bin/python3)")

# type, axis order, cells per axis
CASES = [
    ("triangle", "xy", (3, 2)),
    ("triangle", "yx", (2, 3)),
    ("quad9", "xy", (3, 2)),
    ("quad9", "yx", (1, 2)),
    ("tetra", "xyz", (2, 3, 2)),
    ("tetra", "zyx", (2, 1, 3)),
    ("tetra", "yzx", (1, 1, 1)),
    ("hexahedron27", "xyz", (2, 3, 2)),
    ("hexahedron27", "zxy", (2, 1, 3)),
    ("hexahedron27", "yxz", (1, 1, 1)),
]

# Side groups 1 .. 6: the axis across each and whether it is the high end.
SIDES = {1: (1, False), 2: (0, True), 3: (1, True), 4: (0, False), 5: (2, False), 6: (2, True)}

# Coordinates and side areas are exact to rounding; Gmsh's quadrature weights of a tetrahedron
# add up to 1/6 only to some 1e-11.
TOLERANCE = 1e-12
VOLUME_TOLERANCE = 1e-9


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def measure_of(tag_list):
    """The summed measure of the entities' elements, and the smallest Jacobian determinant."""
    total = 0.0
    smallest = float("inf")
    for dim, tag in tag_list:
        for element_type in gmsh.model.mesh.getElementTypes(dim, tag):
            points, weights = gmsh.model.mesh.getIntegrationPoints(element_type, "Gauss4")
            _, determinants, _ = gmsh.model.mesh.getJacobians(element_type, points, tag)
            per_element = len(weights)
            for k, determinant in enumerate(determinants):
                total += determinant * weights[k % per_element]
                smallest = min(smallest, determinant)
    return total, smallest


def check_case(path, dimension):
    problems = []
    gmsh.open(str(path))
    cells = [(dimension, tag) for tag in
             gmsh.model.getEntitiesForPhysicalGroup(dimension, 2 * dimension + 1)]
    volume, smallest = measure_of(cells)
    if smallest <= 0:
        problems.append(f"a cell's Jacobian is {smallest}")
    if abs(volume - 1) > VOLUME_TOLERANCE:
        problems.append(f"the cells fill {volume}, not 1")
    for side in range(1, 2 * dimension + 1):
        axis, high = SIDES[side]
        plane = 1.0 if high else 0.0
        entities = gmsh.model.getEntitiesForPhysicalGroup(dimension - 1, side)
        area = 0.0
        for tag in entities:
            for element_type in gmsh.model.mesh.getElementTypes(dimension - 1, tag):
                properties = gmsh.model.mesh.getElementProperties(element_type)
                per_face, corners = properties[3], properties[5]
                _, node_tags = gmsh.model.mesh.getElementsByType(element_type, tag)
                for start in range(0, len(node_tags), per_face):
                    nodes = [gmsh.model.mesh.getNode(n)[0] for n in
                             node_tags[start:start + per_face]]
                    if any(abs(node[axis] - plane) > TOLERANCE for node in nodes):
                        problems.append(f"side {side}: a face off its plane")
                        break
                    ends = nodes[:corners]
                    if dimension == 2:
                        normal = [ends[1][1] - ends[0][1], ends[0][0] - ends[1][0], 0.0]
                        area += (normal[0] ** 2 + normal[1] ** 2) ** 0.5
                    else:
                        normal = [0.0, 0.0, 0.0]
                        for k, a in enumerate(ends):
                            c = cross(a, ends[(k + 1) % len(ends)])
                            normal = [normal[i] + c[i] for i in range(3)]
                        area += 0.5 * sum(value ** 2 for value in normal) ** 0.5
                    if (normal[axis] > 0) != high:
                        problems.append(f"side {side}: a face turned into the box")
                        break
        if abs(area - 1) > TOLERANCE:
            problems.append(f"side {side}: its faces cover {area}, not 1")
    gmsh.clear()
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--write-msh", required=True)
    parser.add_argument("--gmsh", required=True)
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    if not args.gmsh or args.gmsh.endswith("NOTFOUND"):
        sys.exit("gmsh_cells_check: the gmsh program is missing; install Debian's gmsh")
    args.work_dir.mkdir(parents=True, exist_ok=True)
    gmsh.initialize()
    gmsh.option.setNumber("General.Terminal", 0)
    failures = []
    for cell_type, order, cells in CASES:
        name = f"{cell_type}-{order}-{'x'.join(map(str, cells))}"
        path = args.work_dir / f"{name}.msh"
        subprocess.run([args.write_msh, cell_type, order, *map(str, cells), str(path)],
                       check=True)
        problems = check_case(path, len(cells))
        check = subprocess.run([args.gmsh, "-check", str(path)], capture_output=True, text=True,
                               check=False)
        if check.returncode != 0 or "Error" in check.stdout + check.stderr:
            problems.append(f"gmsh -check: {check.stdout}{check.stderr}")
        if problems:
            failures.append(name)
            print(f"{name}: " + "; ".join(problems))
        else:
            print(f"{name}: read back whole")
    gmsh.finalize()
    if failures:
        sys.exit(f"gmsh_cells_check: wrong on {', '.join(failures)}")


if __name__ == "__main__":
    main()
