"""rectmesh-grid's XDMF files as a FEniCS user reads them: dolfinx's XDMFFile.read_mesh(name="mesh")
and read_meshtags(mesh, name="facet_tags") give the mesh and its sides' faces with their numbers,
and Poisson's problem with Dirichlet data on some tagged sides and Neumann data on the others has
on our rectangle and box the solution it has on dolfinx's own create_rectangle and create_box of
the same size; and on every cell type a linear solution, held by the Neumann data on the other
sides, is found exactly. (Not on hexahedron27: dolfinx 0.5 writes Hexahedron_27 but reads no such
topology.)

  dolfinx_poisson.py RECTMESH_GRID

Run by /usr/bin/python3, whose Debian module python3-dolfinx (with mpi4py, petsc4py, ufl) it
needs.
"""

import pathlib
import subprocess
import sys
import tempfile

from check_helpers import Failure, expect, report, need

np = need("numpy", "python3-numpy")
MPI = need("mpi4py.MPI", "python3-mpi4py")
PETSc = need("petsc4py.PETSc", "python3-petsc4py")
ufl = need("ufl", "python3-ufl")
dolfinx = need("dolfinx", "python3-dolfinx")
need("dolfinx.fem.petsc", "python3-dolfinx")
need("dolfinx.io", "python3-dolfinx")
fem, io, dmesh = dolfinx.fem, dolfinx.io, dolfinx.mesh

# Bottom y low, right x high, top y high, left x low, back z low, front z high: (axis, high).
SIDES = {1: (1, False), 2: (0, True), 3: (1, True), 4: (0, False), 5: (2, False), 6: (2, True)}
# A box 2 x 1.5 x 1 at (0.5, -1, 0.25), and its rectangle.
LOW, HIGH = (0.5, -1.0, 0.25), (2.5, 0.5, 1.25)


def written(grid, folder, sizes, cells):
    """Our mesh and its facet tags, read back by dolfinx from the XDMF file rectmesh-grid wrote."""
    dimension = len(sizes)
    path = folder / f"{cells}.xdmf"
    box = [*LOW[:dimension], *HIGH[:dimension]]
    done = subprocess.run([grid, *[str(n) for n in sizes], "--cells", cells, "--box",
                           ",".join(str(v) for v in box), "--quiet", "-o", str(path)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"rectmesh-grid for {cells}: exit {done.returncode}: {done.stderr}")
    with io.XDMFFile(MPI.COMM_WORLD, str(path), "r") as xdmf:
        mesh = xdmf.read_mesh(name="mesh")
        mesh.topology.create_connectivity(dimension - 1, dimension)
        tags = xdmf.read_meshtags(mesh, name="facet_tags")
    return mesh, tags


def own(sizes, cell_type):
    """dolfinx's own mesh of the same size, its boundary facets tagged by where they lie."""
    dimension = len(sizes)
    rows, columns = sizes[0], sizes[1]
    points = [np.array(LOW[:dimension]), np.array(HIGH[:dimension])]
    if dimension == 3:
        mesh = dmesh.create_box(MPI.COMM_WORLD, points, [columns, rows, sizes[2]], cell_type)
    else:
        mesh = dmesh.create_rectangle(MPI.COMM_WORLD, points, [columns, rows], cell_type)
    mesh.topology.create_connectivity(dimension - 1, dimension)
    indices, values = [], []
    for value in range(1, 2 * dimension + 1):
        axis, upper = SIDES[value]
        plane = (HIGH if upper else LOW)[axis]
        found = dmesh.locate_entities_boundary(
            mesh, dimension - 1, lambda x, a=axis, p=plane: np.isclose(x[a], p))
        indices.append(found)
        values.append(np.full(len(found), value, dtype=np.int32))
    indices, values = np.concatenate(indices), np.concatenate(values)
    order = np.argsort(indices)
    return mesh, dmesh.meshtags(mesh, dimension - 1, indices[order], values[order])


def facets_tagged(tags, value):
    return tags.indices[tags.values == value]


def solve(mesh, tags, exact, source, neumann, dirichlet_sides, degree=1):
    """u with -div grad u = source, u = exact on dirichlet_sides, du/dn = neumann(n) elsewhere."""
    dimension = mesh.topology.dim
    space = fem.FunctionSpace(mesh, ("Lagrange", degree))
    u, v = ufl.TrialFunction(space), ufl.TestFunction(space)
    x = ufl.SpatialCoordinate(mesh)
    normal = ufl.FacetNormal(mesh)
    ds = ufl.Measure("ds", domain=mesh, subdomain_data=tags)
    a = ufl.inner(ufl.grad(u), ufl.grad(v)) * ufl.dx
    rhs = source(x) * v * ufl.dx(domain=mesh)
    for value in range(1, 2 * dimension + 1):
        if value not in dirichlet_sides:
            rhs += neumann(x, normal) * v * ds(value)
    boundary = fem.Function(space)
    boundary.interpolate(exact)
    conditions = [
        fem.dirichletbc(boundary,
                        fem.locate_dofs_topological(space, dimension - 1,
                                                    facets_tagged(tags, value)))
        for value in dirichlet_sides
    ]
    problem = fem.petsc.LinearProblem(a, rhs, bcs=conditions,
                                      petsc_options={"ksp_type": "preonly", "pc_type": "lu"})
    return problem.solve()


def integral(expression):
    return fem.assemble_scalar(fem.form(expression))


def check_same_solution(grid, folder, sizes, cells, cell_type, failures):
    """A solution no finite element space holds exactly, the same on both meshes."""
    ours = written(grid, folder, sizes, cells)
    theirs = own(sizes, cell_type)
    for mesh, tags in (ours, theirs):
        dimension = mesh.topology.dim
        expect(len(tags.indices) == len(np.unique(tags.indices)), f"{cells}: a facet tagged twice")
    counts = [[len(facets_tagged(tags, value)) for value in range(1, 2 * len(sizes) + 1)]
              for _, tags in (ours, theirs)]
    expect(counts[0] == counts[1], f"{cells}: facets a side, ours {counts[0]}, "
                                   f"dolfinx's {counts[1]}")

    def exact(x):
        return 1.0 + x[0] ** 2

    def neumann(x, normal):
        # Varies along each side: a side tagged wrongly changes the solution.
        return 0.3 + x[1] + 0.5 * x[0] * normal[0]

    results = []
    for mesh, tags in (ours, theirs):
        solution = solve(mesh, tags, exact, lambda x: 1.0 + x[0] * x[1], neumann, (4, 3))
        x = ufl.SpatialCoordinate(mesh)
        results.append((integral(solution * ufl.dx), integral(solution * solution * ufl.dx),
                        integral(solution * x[0] * ufl.ds)))
    for what, mine, other in zip(("the integral of u", "the integral of u^2",
                                  "the boundary integral of u x"), *results):
        if abs(mine - other) > 1e-10 * max(1.0, abs(other)):
            failures.append(f"{cells} {sizes}: {what} is {mine!r} on our mesh, {other!r} on "
                            f"dolfinx's")


def check_linear_solution(grid, folder, sizes, cells, failures):
    """u = 1 + x - 2 y (+ 3 z), Dirichlet on left and bottom (and back), Neumann on the others:
    any Lagrange space holds it, so the solution is exact when every tag is right."""
    mesh, tags = written(grid, folder, sizes, cells)
    dimension = mesh.topology.dim
    gradient = np.array([1.0, -2.0, 3.0][:dimension])

    def exact(x):
        return 1.0 + sum(gradient[k] * x[k] for k in range(dimension))

    def neumann(_x, normal):
        return sum(gradient[k] * normal[k] for k in range(dimension))

    degree = 2 if cells in ("quad9", "hexahedron27") else 1
    dirichlet = (4, 1, 5) if dimension == 3 else (4, 1)
    solution = solve(mesh, tags, exact, lambda x: 0.0, neumann, dirichlet, degree)
    x = ufl.SpatialCoordinate(mesh)
    error = integral((solution - exact(x)) ** 2 * ufl.dx) ** 0.5
    scale = integral(exact(x) ** 2 * ufl.dx) ** 0.5
    if not error <= 1e-10 * scale:
        failures.append(f"{cells} {sizes}: the linear solution's L2 error is {error!r}")


def main():
    grid = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        try:
            check_same_solution(grid, folder, [3, 5], "quad", dmesh.CellType.quadrilateral,
                                failures)
            check_same_solution(grid, folder, [3, 4, 2], "hexahedron", dmesh.CellType.hexahedron,
                                failures)
            for sizes, cells in (([3, 4], "quad"), ([3, 4], "triangle"), ([2, 3], "quad9"),
                                 ([2, 3, 2], "hexahedron"), ([2, 2, 3], "tetra")):
                check_linear_solution(grid, folder, sizes, cells, failures)
        except Failure as failure:
            failures.append(failure)
    return report(failures, "FAILED")


if __name__ == "__main__":
    sys.exit(main())
