#include "grid_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_grid.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numbering_quality.hpp>
#include <rectmesh/mesh/numbering_rule.hpp>

#include "atomic_output.hpp"
#include "descriptor_stream.hpp"
#include "memory_check.hpp"
#include "progress_line.hpp"

namespace rectmesh::grid {

namespace {

// Below this many elements every format is written in well under a second: no progress line.
constexpr std::int64_t progressElements = 200'000;

void fail(const std::string& message) { std::cerr << "rectmesh-grid: " << message << std::endl; }

std::string sizeText(const GridOptions& options) {
  return std::to_string(options.rows) + " x " + std::to_string(options.columns);
}

// Memory the kernel promises is not memory it has: a mesh larger than what is available would
// be killed while it is built rather than refused, so it is refused first.
void checkMemory(const GridOptions& options) {
  std::ifstream meminfo("/proc/meminfo");
  if (!fitsInMemory(meshBytes(options.rows, options.columns), availableBytes(meminfo))) {
    throw std::bad_alloc();
  }
}

NumberingRule chosenRule(const GridOptions& options) {
  switch (options.rule) {
    case RuleChoice::Columns:
      return NumberingRule::Columns;
    case RuleChoice::Narrowest:
      return narrowestRuleFor(options.rows, options.columns);
    case RuleChoice::Rows:
      break;
  }
  return NumberingRule::Rows;
}

bool needsBoundary(const GridOptions& options) {
  return std::any_of(options.outputs.begin(), options.outputs.end(),
                     [](const OutputTarget& out) { return io::holdsSides(out.format); });
}

bool summaryOnStandardError(const GridOptions& options) {
  return std::any_of(options.outputs.begin(), options.outputs.end(),
                     [](const OutputTarget& output) { return output.path == "-"; });
}

struct Figures {
  NumberingRule rule = NumberingRule::Rows;
  std::int32_t elements = 0;
  std::int32_t nodes = 0;
  std::int64_t bandwidth = 0;
  std::int64_t profile = 0;
};

std::string summary(const Figures& figures, const GridOptions& options) {
  std::string text = "elements: " + std::to_string(figures.elements) +
                     "\nnodes: " + std::to_string(figures.nodes) +
                     "\nrule: " + std::string(ruleName(figures.rule)) +
                     "\nbandwidth: " + std::to_string(figures.bandwidth) +
                     "\nprofile: " + std::to_string(figures.profile) + "\n";
  for (const OutputTarget& output : options.outputs) {
    text += "wrote: " + output.path + "\n";
  }
  return text;
}

std::string summaryStream(const GridOptions& options) {
  return summaryOnStandardError(options) ? "standard error" : "standard output";
}

// Written once every file is in place, so that it names no file that is not; the errno of a
// failed write, 0 when the whole summary was written.
int writeSummary(const std::string& text, const GridOptions& options) {
  DescriptorStreamBuffer buffer(summaryOnStandardError(options) ? STDERR_FILENO : STDOUT_FILENO);
  std::ostream out(&buffer);
  out << text << std::flush;
  return buffer.error();
}

std::vector<std::string> outputPaths(const GridOptions& options) {
  std::vector<std::string> paths;
  paths.reserve(options.outputs.size());
  for (const OutputTarget& output : options.outputs) {
    paths.push_back(output.path);
  }
  return paths;
}

void writeOutputs(const GridOptions& options, const io::MeshData& data, AtomicOutputs& files) {
  const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1 &&
                            data.mesh.elementCount() >= progressElements;
  ProgressLine progress(STDERR_FILENO);
  for (const OutputTarget& output : options.outputs) {
    const std::string name = output.path == "-" ? "standard output" : output.path;
    std::ostream& stream = files.begin(output.path);
    io::WriteOptions writeOptions;
    writeOptions.binary = options.binary && output.format == io::Format::Vtu;
    if (showProgress) {
      writeOptions.progress = progress.forOutput(name);
    }
    try {
      io::writeMesh(stream, output.format, data, writeOptions);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      if (showProgress) {
        progress.clear();
      }
      // The stream's own reason says more than the writer's account of a failed stream.
      const int reason = files.currentError();
      // NOLINTNEXTLINE(concurrency-mt-unsafe): the program has one thread
      const std::string why = reason != 0 ? std::strerror(reason) : error.what();
      throw OutputError(name, "cannot write: " + why);
    }
    if (showProgress) {
      progress.clear();
    }
    files.end();
  }
}

int run(const GridOptions& options) {
  // Every output is checked before the mesh is built: a mistake in one is told at once.
  AtomicOutputs files(outputPaths(options));
  checkMemory(options);
  const GridGeometry geometry = GridGeometry::graded(options.rows, options.columns, options.box,
                                                     options.gradeX, options.gradeY);
  Figures figures;
  figures.rule = chosenRule(options);
  ElementMesh<QuadCell> mesh(options.rows, options.columns,
                             makeRule(figures.rule, options.rows, options.columns));
  mesh.generate();
  const std::vector<NodeNumber> gridPoints = gridPointNumbers(mesh);
  const std::vector<Point> positions = nodePositions(mesh, gridPoints, geometry);
  // Only Gmsh and Abaqus files hold the sides; the other writers are given none.
  const std::optional<BoundarySets> boundary =
      needsBoundary(options) ? std::optional(boundarySets(mesh, gridPoints)) : std::nullopt;
  figures.elements = mesh.elementCount();
  figures.nodes = mesh.nodeCount();
  // Only the summary shows the figures.
  if (!options.quiet) {
    figures.bandwidth = bandwidth(mesh);
    figures.profile = profile(mesh);
  }

  const io::MeshData data{mesh, positions, boundary ? &*boundary : nullptr};
  writeOutputs(options, data, files);
  files.commit();
  if (!options.quiet) {
    if (const int error = writeSummary(summary(figures, options), options); error != 0) {
      // A run whose summary is lost fails, and a failed run leaves every file as it was.
      const std::string state = files.rollBack();
      throw OutputError(summaryStream(options),
                        std::string("cannot write the summary: ") +
                            std::strerror(error) +  // NOLINT(concurrency-mt-unsafe)
                            "; " + state);
    }
  }
  files.finish();
  if (!options.quiet && options.outputs.empty()) {
    fail("no file written; give -o FILE");
  }
  return 0;
}

}  // namespace

int runGrid(const GridOptions& options) {
  try {
    return run(options);
  } catch (const std::bad_alloc&) {
    fail("not enough memory for a " + sizeText(options) + " mesh");
  } catch (const SameOutputError& error) {
    fail(error.what());
    return 2;
  } catch (const OutputError& error) {
    fail(error.what());
  } catch (const std::exception& error) {
    fail(error.what());
  }
  return 1;
}

}  // namespace rectmesh::grid
