#include "grid_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/numbering_rule.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

#include "atomic_output.hpp"
#include "descriptor_stream.hpp"
#include "grid_axes.hpp"
#include "progress_line.hpp"

namespace rectmesh::grid {

namespace {

// Below this many elements every format is written in well under a second: no progress line.
constexpr std::int64_t progressElements = 200'000;

// Allocates nothing, so that a run out of memory still says so.
void fail(std::string_view message) { std::cerr << "rectmesh-grid: " << message << std::endl; }

NumberingRule chosenRule(const GridOptions& options) {
  switch (options.rule) {
    case RuleChoice::Columns:
      return NumberingRule::Columns;
    case RuleChoice::Narrowest:
      // The row rule's band is columns + 2 wide, the column rule's rows + 2.
      return options.columns <= options.rows ? NumberingRule::Rows : NumberingRule::Columns;
    case RuleChoice::Rows:
      break;
  }
  return NumberingRule::Rows;
}

bool summaryOnStandardError(const GridOptions& options) {
  return std::any_of(options.outputs.begin(), options.outputs.end(),
                     [](const OutputTarget& output) { return output.path == "-"; });
}

struct Figures {
  NumberingRule rule = NumberingRule::Rows;
  std::int64_t elements = 0;
  std::int64_t nodes = 0;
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

bool takesBinary(io::Format format) {
  return format == io::Format::Vtu || format == io::Format::Vtk || format == io::Format::Msh;
}

// The text of the errno a failed write had: the sink's std::system_error carries it.
std::string writeFailure(const std::exception& error) {
  const auto* const system = dynamic_cast<const std::system_error*>(&error);
  if (system != nullptr && (system->code().category() == std::generic_category() ||
                            system->code().category() == std::system_category())) {
    return std::strerror(system->code().value());  // NOLINT(concurrency-mt-unsafe)
  }
  return error.what();
}

void writeOutputs(const GridOptions& options, const io::MeshSource& source, AtomicOutputs& files) {
  const bool showProgress =
      !options.quiet && ::isatty(STDERR_FILENO) == 1 && source.elementCount() >= progressElements;
  ProgressLine progress(STDERR_FILENO);
  for (const OutputTarget& output : options.outputs) {
    const std::string name = output.path == "-" ? "standard output" : output.path;
    const int fd = files.beginDescriptor(output.path);
    // A temporary is made durable by the sink as it goes; standard output, a device or a pipe
    // is written in place, where there is nothing to sync.
    const bool temporary = files.currentIsTemporary();
    io::FileDescriptorSink sink(fd, io::formatName(output.format),
                                temporary ? io::Durability::Fsync : io::Durability::None);
    io::WriteOptions writeOptions;
    writeOptions.binary = options.binary && takesBinary(output.format);
    writeOptions.threads = options.threads;
    if (showProgress) {
      writeOptions.progress = progress.forOutput(name);
    }
    try {
      io::writeMesh(sink, output.format, source, writeOptions);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      if (showProgress) {
        progress.clear();
      }
      throw OutputError(name, "cannot write: " + writeFailure(error));
    }
    if (showProgress) {
      progress.clear();
    }
    files.end(temporary);
  }
}

int run(const GridOptions& options) {
  // Every output is checked before anything is written: a mistake in one is told at once.
  AtomicOutputs files(outputPaths(options));
  GridAxes axes =
      gradedAxes(options.rows, options.columns, options.box, options.gradeX, options.gradeY);
  Figures figures;
  figures.rule = chosenRule(options);
  // The grid is its own description: no element, node or side is stored, whatever its size.
  const StructuredGrid grid(figures.rule, std::move(axes.x), std::move(axes.y));
  figures.elements = grid.elementCount();
  figures.nodes = grid.nodeCount();
  // Only the summary shows the figures.
  if (!options.quiet) {
    figures.bandwidth = grid.bandwidth();
    figures.profile = grid.profile();
  }

  writeOutputs(options, io::GridSource(grid), files);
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
    // Built from pieces: a message put together in memory might find none left.
    std::cerr << "rectmesh-grid: not enough memory for a " << options.rows << " x "
              << options.columns << " mesh" << std::endl;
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
