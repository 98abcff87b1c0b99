// Poisson's problem on every MPI rank's part of a structured mesh, solved by PETSc: an example
// to copy as much as a test.
//
// Each rank takes its part (rankPart: no communication), assembles the Q1 stiffness matrix of
// its owned cells (bilinear quadrilaterals, trilinear hexahedra) into one MATMPIAIJ whose rows
// are the rank-contiguous node numbers the part gives (rankNodeNumbers: every rank owns one run
// of rows, the nodes it owns), fixes u = 1 + x + 2y (+ 3z) on the nodes of the domain's sides it
// owns, and solves -div grad u = 0 with KSP. Q1 holds that u exactly, so the answer is the exact
// one at every node, on any number of ranks; rank 0 also solves the mesh alone on one rank and
// compares, node by node, through the mesh's global node numbers.
//
//   mpirun -n P rectmesh_petsc_poisson [--check] [PETSc options]
//
// --check: exit 1 unless every answer is within 1e-8 of the exact one and of one rank's.

#include <petscksp.h>

#include <rectmesh/mpi/rank_part.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace {

using rectmesh::GlobalNumber;
using rectmesh::Point3;
using rectmesh::StructuredMesh;
using rectmesh::mpi::RankPart;

// The solution the boundary gives, which Q1 elements reproduce exactly.
double exact(const Point3& at, std::size_t dimension) {
  return 1.0 + at.x + (2.0 * at.y) + (dimension == 3 ? 3.0 * at.z : 0.0);
}

// The Q1 stiffness matrix of one axis-parallel cell (a rectangle or a box) whose corners are at
// corners, row by row: 2-point Gauss quadrature of grad N_i . grad N_j, exact for the bilinear
// and trilinear shape functions.
template <std::size_t D>
std::vector<PetscScalar> cellStiffness(const std::vector<Point3>& corners) {
  constexpr std::size_t nodes = std::size_t{1} << D;
  const auto coordinate = [](const Point3& at, std::size_t axis) {
    return axis == 0 ? at.x : axis == 1 ? at.y : at.z;
  };
  // Each corner's place, 0 or 1 along each axis, and the cell's widths.
  std::array<double, D> lowest{};
  std::array<double, D> width{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    lowest.at(axis) = coordinate(corners.front(), axis);
    double highest = lowest.at(axis);
    for (const Point3& at : corners) {
      lowest.at(axis) = std::min(lowest.at(axis), coordinate(at, axis));
      highest = std::max(highest, coordinate(at, axis));
    }
    width.at(axis) = highest - lowest.at(axis);
  }
  std::array<std::array<int, D>, nodes> place{};
  for (std::size_t k = 0; k < nodes; ++k) {
    for (std::size_t axis = 0; axis < D; ++axis) {
      place.at(k).at(axis) = coordinate(corners[k], axis) > lowest.at(axis) ? 1 : 0;
    }
  }
  const std::array<double, 2> gauss{0.5 - (0.5 / std::sqrt(3.0)), 0.5 + (0.5 / std::sqrt(3.0))};
  double volume = 1.0;
  for (const double along : width) {
    volume *= along;
  }
  std::vector<PetscScalar> stiffness(nodes * nodes, 0.0);
  for (std::size_t point = 0; point < nodes; ++point) {
    std::array<double, D> xi{};
    for (std::size_t axis = 0; axis < D; ++axis) {
      xi.at(axis) = gauss.at((point >> axis) & 1U);
    }
    // Gradients of the shape functions at the point, in x, y, z.
    std::array<std::array<double, D>, nodes> gradient{};
    for (std::size_t k = 0; k < nodes; ++k) {
      for (std::size_t axis = 0; axis < D; ++axis) {
        double value = (place.at(k).at(axis) == 1 ? 1.0 : -1.0) / width.at(axis);
        for (std::size_t other = 0; other < D; ++other) {
          if (other != axis) {
            value *= place.at(k).at(other) == 1 ? xi.at(other) : 1.0 - xi.at(other);
          }
        }
        gradient.at(k).at(axis) = value;
      }
    }
    const double weight = volume / static_cast<double>(nodes);
    for (std::size_t i = 0; i < nodes; ++i) {
      for (std::size_t j = 0; j < nodes; ++j) {
        double dot = 0.0;
        for (std::size_t axis = 0; axis < D; ++axis) {
          dot += gradient.at(i).at(axis) * gradient.at(j).at(axis);
        }
        stiffness[(i * nodes) + j] += weight * dot;
      }
    }
  }
  return stiffness;
}

// Solves on comm's ranks, part being this rank's; the answer at each owned node, in the part's
// order (its first ownedNodeCount() nodes).
template <std::size_t D>
PetscErrorCode solve(MPI_Comm comm, const RankPart<D>& part, std::vector<double>& answer) {
  const StructuredMesh<D>& mesh = part.mesh();
  if (mesh.nodeCount() > PETSC_MAX_INT) {
    SETERRQ(comm, PETSC_ERR_SUP, "more nodes than PetscInt holds");
  }
  const auto owned = static_cast<PetscInt>(part.ownedNodeCount());
  const auto row = [&part](std::int64_t local) {
    return static_cast<PetscInt>(part.rankNodeNumbers()[static_cast<std::size_t>(local)]);
  };

  Mat matrix = nullptr;
  PetscCall(MatCreate(comm, &matrix));
  PetscCall(MatSetSizes(matrix, owned, owned, PETSC_DETERMINE, PETSC_DETERMINE));
  PetscCall(MatSetType(matrix, MATMPIAIJ));
  // A node couples with at most 3^D nodes, some of them another rank's.
  constexpr PetscInt coupled = D == 2 ? 9 : 27;
  PetscCall(MatMPIAIJSetPreallocation(matrix, coupled, nullptr, coupled, nullptr));

  // The owned cells' stiffness; rows of nodes another rank owns go to it in the assembly.
  constexpr std::size_t perCell = std::size_t{1} << D;
  std::vector<Point3> corners(perCell);
  std::array<PetscInt, perCell> rows{};
  for (std::size_t cell = 0; cell < static_cast<std::size_t>(part.ownedCellCount()); ++cell) {
    for (std::size_t k = 0; k < perCell; ++k) {
      const std::int64_t local = part.cellNodes()[(cell * perCell) + k];
      corners[k] = part.nodePositions()[static_cast<std::size_t>(local)];
      rows.at(k) = row(local);
    }
    const std::vector<PetscScalar> stiffness = cellStiffness<D>(corners);
    PetscCall(MatSetValues(matrix, static_cast<PetscInt>(perCell), rows.data(),
                           static_cast<PetscInt>(perCell), rows.data(), stiffness.data(),
                           ADD_VALUES));
  }
  PetscCall(MatAssemblyBegin(matrix, MAT_FINAL_ASSEMBLY));
  PetscCall(MatAssemblyEnd(matrix, MAT_FINAL_ASSEMBLY));

  // The sides' nodes this rank owns: every one lies on a face of its owned cells.
  std::vector<PetscInt> fixed;
  const std::size_t faceNodes = rectmesh::cellInfo(mesh.cellType()).faceNodeCount;
  for (const rectmesh::Side side : rectmesh::sidesOf(static_cast<int>(D))) {
    for (const rectmesh::SideFace& face : part.sideFaces(side)) {
      for (std::size_t k = 0; k < faceNodes; ++k) {
        const std::int64_t local = part.localNode(face.nodes.at(k));
        if (local >= 0 && local < part.ownedNodeCount()) {
          fixed.push_back(row(local));
        }
      }
    }
  }
  std::ranges::sort(fixed);
  fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());

  Vec solution = nullptr;
  Vec load = nullptr;
  PetscCall(MatCreateVecs(matrix, &solution, &load));
  PetscCall(VecSet(load, 0.0));
  for (std::int64_t local = 0; local < part.ownedNodeCount(); ++local) {
    const PetscScalar value = exact(part.nodePositions()[static_cast<std::size_t>(local)], D);
    const PetscInt at = row(local);
    PetscCall(VecSetValues(solution, 1, &at, &value, INSERT_VALUES));
  }
  PetscCall(VecAssemblyBegin(solution));
  PetscCall(VecAssemblyEnd(solution));
  // The sides' rows and columns become the identity, with the known values moved to the load.
  PetscCall(MatZeroRowsColumns(matrix, static_cast<PetscInt>(fixed.size()), fixed.data(), 1.0,
                               solution, load));
  // Start the solver from zero inside: only the sides keep their values.
  std::vector<char> isFixed(static_cast<std::size_t>(owned), 0);
  for (const PetscInt at : fixed) {
    isFixed[static_cast<std::size_t>(at - part.firstRankNode())] = 1;
  }
  for (std::int64_t local = 0; local < part.ownedNodeCount(); ++local) {
    if (isFixed[static_cast<std::size_t>(local)] == 0) {
      const PetscScalar zero = 0.0;
      const PetscInt at = row(local);
      PetscCall(VecSetValues(solution, 1, &at, &zero, INSERT_VALUES));
    }
  }
  PetscCall(VecAssemblyBegin(solution));
  PetscCall(VecAssemblyEnd(solution));

  KSP solver = nullptr;
  PetscCall(KSPCreate(comm, &solver));
  PetscCall(KSPSetOperators(solver, matrix, matrix));
  PetscCall(KSPSetType(solver, KSPCG));
  PetscCall(KSPSetTolerances(solver, 1e-14, 1e-14, PETSC_DEFAULT, 10000));
  PetscCall(KSPSetInitialGuessNonzero(solver, PETSC_TRUE));
  PetscCall(KSPSetFromOptions(solver));
  PetscCall(KSPSolve(solver, load, solution));
  KSPConvergedReason reason{};
  PetscCall(KSPGetConvergedReason(solver, &reason));
  if (reason < 0) {
    SETERRQ(comm, PETSC_ERR_NOT_CONVERGED, "KSP did not converge");
  }

  const PetscScalar* values = nullptr;
  PetscCall(VecGetArrayRead(solution, &values));
  answer.assign(values, values + owned);
  PetscCall(VecRestoreArrayRead(solution, &values));
  PetscCall(KSPDestroy(&solver));
  PetscCall(VecDestroy(&solution));
  PetscCall(VecDestroy(&load));
  PetscCall(MatDestroy(&matrix));
  return 0;
}

// Solves mesh on every rank and on rank 0 alone; the largest difference from the exact answer
// and from one rank's, the same on every rank.
template <std::size_t D>
PetscErrorCode solveAndCompare(const StructuredMesh<D>& mesh, std::array<double, 2>& largest) {
  int rank = 0;
  int size = 0;
  PetscCallMPI(MPI_Comm_rank(PETSC_COMM_WORLD, &rank));
  PetscCallMPI(MPI_Comm_size(PETSC_COMM_WORLD, &size));
  const RankPart<D> part = rectmesh::mpi::rankPart(PETSC_COMM_WORLD, mesh);
  rectmesh::mpi::checkRankParts(PETSC_COMM_WORLD, part);
  std::vector<double> answer;
  PetscCall(solve(PETSC_COMM_WORLD, part, answer));

  double error = 0.0;
  for (std::size_t node = 0; node < answer.size(); ++node) {
    error = std::max(error, std::abs(answer[node] - exact(part.nodePositions()[node], D)));
  }

  // Every owned node's answer to rank 0, by the mesh's node numbers.
  const int count = static_cast<int>(answer.size());
  std::vector<int> counts(static_cast<std::size_t>(size));
  PetscCallMPI(MPI_Gather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, PETSC_COMM_WORLD));
  std::vector<int> starts(counts.size() + 1, 0);
  std::partial_sum(counts.begin(), counts.end(), starts.begin() + 1);
  const auto total = static_cast<std::size_t>(starts.back());
  std::vector<double> allAnswers(rank == 0 ? total : 0);
  std::vector<std::int64_t> allNodes(rank == 0 ? total : 0);
  PetscCallMPI(MPI_Gatherv(answer.data(), count, MPI_DOUBLE, allAnswers.data(), counts.data(),
                           starts.data(), MPI_DOUBLE, 0, PETSC_COMM_WORLD));
  PetscCallMPI(MPI_Gatherv(part.nodeNumbers().data(), count, MPI_INT64_T, allNodes.data(),
                           counts.data(), starts.data(), MPI_INT64_T, 0, PETSC_COMM_WORLD));
  double apart = 0.0;
  if (rank == 0) {
    const RankPart<D> alone(mesh, 0, 1);
    std::vector<double> one;
    PetscCall(solve(PETSC_COMM_SELF, alone, one));
    if (total != one.size()) {
      apart = HUGE_VAL;  // the ranks own more or fewer nodes than the mesh has
    }
    for (std::size_t at = 0; at < std::min(total, one.size()); ++at) {
      // One rank owns every node, in the mesh's numbering.
      const auto node = static_cast<std::size_t>(allNodes[at] - 1);
      apart = std::max(apart, std::abs(allAnswers[at] - one.at(node)));
    }
  }
  std::array<double, 2> own{error, apart};
  PetscCallMPI(MPI_Allreduce(own.data(), largest.data(), 2, MPI_DOUBLE, MPI_MAX, PETSC_COMM_WORLD));
  PetscCall(PetscPrintf(PETSC_COMM_WORLD,
                        "%s, %lld nodes on %d ranks: largest error %.3g against the exact "
                        "answer, %.3g against one rank's\n",
                        D == 2 ? "rectangle of quadrilaterals" : "box of hexahedra",
                        static_cast<long long>(mesh.nodeCount()), size, largest[0], largest[1]));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PetscCall(PetscInitialize(&argc, &argv, nullptr, nullptr));
  bool check = false;
  for (int arg = 1; arg < argc; ++arg) {
    check = check || std::strcmp(argv[arg], "--check") == 0;
  }
  using rectmesh::AxisLines;
  using rectmesh::AxisOrder;
  // Graded lines, and an order other than the default: nothing is left uniform or natural.
  const rectmesh::StructuredGrid grid(AxisOrder::Columns, AxisLines::graded(23, 0.0, 2.0, 1.05),
                                      AxisLines::uniform(17, -1.0, 1.0));
  const rectmesh::StructuredBox box(AxisOrder::Zxy, AxisLines::uniform(9, 0.0, 1.0),
                                    AxisLines::graded(8, 0.0, 1.5, 0.9),
                                    AxisLines::uniform(7, 0.0, 0.7));
  std::array<double, 2> plane{};
  std::array<double, 2> space{};
  PetscCall(solveAndCompare<2>(grid, plane));
  PetscCall(solveAndCompare<3>(box, space));
  constexpr double tolerance = 1e-8;
  const bool good = std::ranges::all_of(std::array{plane[0], plane[1], space[0], space[1]},
                                        [](double value) { return value <= tolerance; });
  if (!good) {
    PetscCall(PetscPrintf(PETSC_COMM_WORLD,
                          "rectmesh_petsc_poisson: an answer is off by more "
                          "than 1e-8\n"));
  }
  PetscCall(PetscFinalize());
  return check && !good ? 1 : 0;
}
