"""Proves rectmesh-grid's Abaqus files with CalculiX: a slender cantilever plate, clamped on the
node set left and loaded by a pressure on the surface top, must bend as beam theory says.

    /usr/bin/python3 calculix_cantilever.py --grid RECTMESH_GRID --ccx CCX --work-dir DIR

Each mesh is written by rectmesh-grid under the rows and the columns rule; the test appends the
analysis (material, plane stress section, clamp, pressure through the surface, printed
displacements and reactions) and runs ccx. It holds:
- the tip deflection against Timoshenko's beam, within a tolerance that tightens with the mesh,
  the error falling at least threefold with each halving of the elements (CPS4 is fully
  integrated and too stiff in bending on coarse meshes, but converges at second order);
- the clamp's reaction against the load on the whole top (every element along it loaded), on
  meshes whose top sets need one line, a line and one entry, two lines and one entry;
- every node's displacement alike under both rules, by where the node stands.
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
THICKNESS = 1.0
YOUNG = 1000.0
# With a Poisson's ratio, the clamp (both displacements held over the whole height) keeps the
# wall from contracting, and the plate ends about 2 % stiffer than any beam: observed 0.1479
# against Timoshenko's 0.1516 for 0.3, extrapolated from the meshes below. Without one, the
# clamp is the beam's.
POISSON = 0.0
PRESSURE = 0.01
RULES = ("rows", "columns")

# Rows, columns and the largest relative error of the tip deflection allowed. Observed: 3.05 %,
# 0.78 %, 0.20 % (2 x 20: 11.2 %, locked).
CONVERGENCE_MESHES = ((4, 40, 0.04), (8, 80, 0.01), (16, 160, 0.003))
# Top sets of 16 (one line), 17 and 33 elements.
LOAD_MESHES = ((1, 16), (1, 17), (1, 33))


def timoshenko_tip_deflection():
    """A cantilever under a uniform load q: q L^4 / (8 E I) in bending, q L^2 / (2 k G A) in
    shear."""
    load = PRESSURE * THICKNESS
    inertia = THICKNESS * HEIGHT**3 / 12
    shear_modulus = YOUNG / (2 * (1 + POISSON))
    bending = load * LENGTH**4 / (8 * YOUNG * inertia)
    shear = load * LENGTH**2 / (2 * (5 / 6) * shear_modulus * HEIGHT * THICKNESS)
    return bending + shear


def analysis(nodes):
    return f"""*Nset, nset=every_node, generate
1, {nodes}, 1
*Material, name=plate
*Elastic
{YOUNG!r}, {POISSON!r}
*Solid Section, elset=domain, material=plate
{THICKNESS!r}
*Boundary
left, 1, 2
*Step
*Static
*Dsload
top, P, {PRESSURE!r}
*Node print, nset=every_node
U
*Node print, nset=left, totals=only
RF
*End step
"""


def solve(args, rows, columns, rule):
    """Writes the mesh, runs ccx on it; the displacements by position and the reaction."""
    name = f"cantilever-{rows}x{columns}-{rule}"
    inp_path = args.work_dir / f"{name}.inp"
    command = [args.grid, str(rows), str(columns), "--box", f"0,0,{LENGTH!r},{HEIGHT!r}", "--rule",
               rule, "--quiet", "-o", str(inp_path)]
    subprocess.run(command, check=True)
    inp = inp_path.read_text()
    positions = node_positions(inp, 2)
    inp_path.write_text(inp + analysis(len(positions)))
    displacements, reaction = run_ccx(args.ccx, args.work_dir, name)
    by_position = {positions[node]: u[:2] for node, u in displacements.items()}
    return by_position, reaction[:2]


def check_reaction(reaction, columns, what):
    # ccx leaves out of the reactions the load put straight on a held node: half a face's worth
    # at the clamped top corner.
    expected = PRESSURE * THICKNESS * (LENGTH - LENGTH / columns / 2)
    if abs(reaction[1] - expected) > 1e-6 * expected or abs(reaction[0]) > 1e-9:
        raise Failure(f"{what}: the clamp holds {reaction}, the load on the top is "
                      f"(0, {expected!r}) less the share of the held corner")


def check_same_field(fields, what):
    rows_field, columns_field = (fields[rule] for rule in RULES)
    if rows_field.keys() != columns_field.keys():
        raise Failure(f"{what}: the two rules' nodes stand at different places")
    scale = max(abs(u[1]) for u in rows_field.values())
    for position, u in rows_field.items():
        v = columns_field[position]
        if max(abs(u[0] - v[0]), abs(u[1] - v[1])) > 2e-6 * scale:
            raise Failure(f"{what}: at {position} the rows rule gives {u}, the columns rule {v}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", required=True)
    parser.add_argument("--ccx", default="")
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    require_ccx(args.ccx)
    args.work_dir.mkdir(parents=True, exist_ok=True)

    reference = timoshenko_tip_deflection()
    print(f"Timoshenko's tip deflection: {reference:.6g}")
    failures = []
    errors = []
    for rows, columns, tolerance in CONVERGENCE_MESHES:
        what = f"{rows} x {columns}"
        try:
            fields = {}
            for rule in RULES:
                fields[rule], reaction = solve(args, rows, columns, rule)
                check_reaction(reaction, columns, f"{what} {rule}")
            check_same_field(fields, what)
            tip = -fields["rows"][(LENGTH, HEIGHT / 2)][1]
            check_convergence(what, tip, reference, tolerance, errors)
        except Failure as failure:
            failures.append(str(failure))
    for rows, columns in LOAD_MESHES:
        what = f"{rows} x {columns}"
        try:
            fields = {}
            for rule in RULES:
                fields[rule], reaction = solve(args, rows, columns, rule)
                check_reaction(reaction, columns, f"{what} {rule}")
            check_same_field(fields, what)
            print(f"{what}: the clamp holds the load on all {columns} elements of the top")
        except Failure as failure:
            failures.append(str(failure))
    return report(failures, "FAILED")


if __name__ == "__main__":
    sys.exit(main())
