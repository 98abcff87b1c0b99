"""Proves rectmesh-grid's Abaqus files of boxes with CalculiX: a slender cantilever of C3D8
hexahedra, clamped on the node set left and loaded through the surface right, must bend as beam
theory says.

    /usr/bin/python3 calculix_box_cantilever.py --grid RECTMESH_GRID --ccx CCX --work-dir DIR

Each box is written by rectmesh-grid; the test appends the analysis (material, solid section,
clamp, load through the surface right, printed displacements and reactions) and runs ccx. It
holds:
- the tip deflection under a force at the free end against Timoshenko's beam, within a tolerance
  that tightens with the mesh, the error falling at least threefold with each halving of the
  elements (C3D8 is fully integrated and too stiff in bending on coarse meshes, but converges at
  second order). The force is spread over the surface right by a distributing coupling, which
  ccx builds from the surface's element faces, by the area each node carries;
- a pressure on the surface right of graded boxes, which compresses the bar exactly (every node
  displaced by -p x / E along x, nothing across): the surface is the faces at x = X1, each whole,
  on sets of one line, a line and one entry, two lines and one entry;
- the clamp's reaction against the load, in both cases;
- every node's displacement alike under all six axis orders, by where the node stands.
Exits 1 naming every failure, or naming the Debian package to install when ccx is missing.
"""

import argparse
import pathlib
import subprocess
import sys

from check_helpers import (Failure, check_convergence, node_positions, report, require_ccx,
                           run_ccx)

LENGTH = 10.0
HEIGHT = 1.0
# Unlike the height, so that a box written with y and z swapped bends by another amount.
WIDTH = 0.5
YOUNG = 1000.0
# Without a Poisson's ratio the box bends as a plate in plane stress would, whatever its width:
# the clamp is the beam's, and the compression leaves the sections' shapes as they are.
POISSON = 0.0
FORCE = 0.01
PRESSURE = 0.02
ORDERS = ("xyz", "xzy", "yxz", "yzx", "zxy", "zyx")

# Rows, columns, layers and the largest relative error of the tip deflection allowed. With no
# Poisson's ratio nothing varies across the width, whatever the layers. Observed: 3.06 %,
# 0.79 %, 0.20 % (2 x 20: 11.2 %, locked).
CONVERGENCE_MESHES = ((4, 40, 1, 0.04), (8, 80, 2, 0.01), (16, 160, 3, 0.003))
# Every size unlike the others, so that no two orders number the nodes alike.
ORDER_MESH = (4, 40, 3)
# Surfaces right of 16 (one line), 17 and 33 element faces, graded along every axis.
COMPRESSION_MESHES = ((4, 5, 4), (17, 3, 1), (3, 4, 11))
GRADING = "1.3,0.8,1.2"


def timoshenko_tip_deflection():
    """A cantilever under a force P at its free end: P L^3 / (3 E I) in bending, P L / (k G A)
    in shear."""
    inertia = WIDTH * HEIGHT**3 / 12
    shear_modulus = YOUNG / (2 * (1 + POISSON))
    bending = FORCE * LENGTH**3 / (3 * YOUNG * inertia)
    shear = FORCE * LENGTH / ((5 / 6) * shear_modulus * HEIGHT * WIDTH)
    return bending + shear


def analysis(nodes, load):
    """The model after the mesh: a clamp on the face left and the load, a force at the end or a
    pressure, through the surface right."""
    if load == "force":
        # The coupling's reference node stands at the end's centre, numbered after the mesh's.
        reference = nodes + 1
        model = f"""*Node
{reference}, {LENGTH!r}, {HEIGHT / 2!r}, {WIDTH / 2!r}
*Coupling, constraint name=tip, ref node={reference}, surface=right
*Distributing
1, 3
"""
        step_load = f"""*Cload
{reference}, 2, {-FORCE!r}
"""
    else:
        model = ""
        step_load = f"""*Dsload
right, P, {PRESSURE!r}
"""
    return f"""*Nset, nset=every_node, generate
1, {nodes}, 1
*Material, name=bar
*Elastic
{YOUNG!r}, {POISSON!r}
*Solid Section, elset=domain, material=bar
{model}*Boundary
left, 1, 3
*Step
*Static
{step_load}*Node print, nset=every_node
U
*Node print, nset=left, totals=only
RF
*End step
"""


def solve(args, size, order, load, grading=None):
    """Writes the box, runs ccx on it; the displacements by position and the reaction."""
    rows, columns, layers = size
    name = f"box-{rows}x{columns}x{layers}-{order}-{load}"
    inp_path = args.work_dir / f"{name}.inp"
    command = [args.grid, str(rows), str(columns), str(layers), "--box",
               f"0,0,0,{LENGTH!r},{HEIGHT!r},{WIDTH!r}", "--rule", order, "--format", "inp",
               "--quiet", "-o", str(inp_path)]
    if grading:
        command += ["--grade", grading]
    subprocess.run(command, check=True)
    inp = inp_path.read_text()
    positions = node_positions(inp, 3)
    expected_nodes = (rows + 1) * (columns + 1) * (layers + 1)
    if len(positions) != expected_nodes:
        raise Failure(f"{name}: {len(positions)} nodes, not {expected_nodes}")
    inp_path.write_text(inp + analysis(len(positions), load))
    displacements, reaction = run_ccx(args.ccx, args.work_dir, name)
    if displacements.keys() != positions.keys():
        raise Failure(f"{name}: ccx printed {len(displacements)} displacements for "
                      f"{len(positions)} nodes")
    by_position = {positions[node]: u for node, u in displacements.items()}
    return by_position, reaction


def check_reaction(reaction, expected, what):
    scale = max(abs(value) for value in expected)
    if any(abs(held - load) > 1e-6 * scale for held, load in zip(reaction, expected)):
        raise Failure(f"{what}: the clamp holds {reaction}, the load is {expected}")


def tip_deflection(field, what):
    """The deflection of the end's middle line, x = L and y = H / 2, the same across the width."""
    tips = [-u[1] for (x, y, _), u in field.items() if x == LENGTH and y == HEIGHT / 2]
    if not tips:
        raise Failure(f"{what}: no node at x = {LENGTH!r}, y = {HEIGHT / 2!r}")
    if max(tips) - min(tips) > 1e-6 * max(tips):
        raise Failure(f"{what}: the end's middle line deflects by {min(tips)!r} to {max(tips)!r}")
    return sum(tips) / len(tips)


def check_bending(args):
    reference = timoshenko_tip_deflection()
    print(f"Timoshenko's tip deflection: {reference:.6g}")
    errors = []
    for rows, columns, layers, tolerance in CONVERGENCE_MESHES:
        what = f"{rows} x {columns} x {layers}"
        field, reaction = solve(args, (rows, columns, layers), "xyz", "force")
        check_reaction(reaction, (0.0, FORCE, 0.0), what)
        tip = tip_deflection(field, what)
        check_convergence(what, tip, reference, tolerance, errors)


def check_orders(args):
    what = " x ".join(str(size) for size in ORDER_MESH)
    fields = {}
    for order in ORDERS:
        fields[order], reaction = solve(args, ORDER_MESH, order, "force")
        check_reaction(reaction, (0.0, FORCE, 0.0), f"{what} {order}")
    first = fields[ORDERS[0]]
    scale = max(abs(u[1]) for u in first.values())
    for order in ORDERS[1:]:
        field = fields[order]
        if field.keys() != first.keys():
            raise Failure(f"{what}: the nodes of {order} stand elsewhere than those of "
                          f"{ORDERS[0]}")
        for position, u in first.items():
            v = field[position]
            if max(abs(a - b) for a, b in zip(u, v)) > 2e-6 * scale:
                raise Failure(f"{what}: at {position} {ORDERS[0]} gives {u}, {order} {v}")
    print(f"{what}: the same displacements under all six orders, tip "
          f"{tip_deflection(first, what):.6g}")


def check_compression(args, size):
    what = " x ".join(str(count) for count in size) + f" graded {GRADING}"
    field, reaction = solve(args, size, "xyz", "pressure", GRADING)
    check_reaction(reaction, (PRESSURE * HEIGHT * WIDTH, 0.0, 0.0), what)
    scale = PRESSURE * LENGTH / YOUNG
    for (x, y, z), u in field.items():
        expected = (-PRESSURE * x / YOUNG, 0.0, 0.0)
        if max(abs(a - b) for a, b in zip(u, expected)) > 1e-6 * scale:
            raise Failure(f"{what}: the node at {(x, y, z)} moves by {u}, not {expected}")
    rows, _, layers = size
    print(f"{what}: compressed exactly by the pressure on all {rows * layers} faces of right")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", required=True)
    parser.add_argument("--ccx", default="")
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    require_ccx(args.ccx)
    args.work_dir.mkdir(parents=True, exist_ok=True)

    checks = [lambda: check_bending(args), lambda: check_orders(args)]
    checks += [lambda size=size: check_compression(args, size) for size in COMPRESSION_MESHES]
    failures = []
    for check in checks:
        try:
            check()
        except Failure as failure:
            failures.append(str(failure))
    return report(failures, "FAILED")


if __name__ == "__main__":
    sys.exit(main())
