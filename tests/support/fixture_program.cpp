/*
 * Runs a fixture program from its command line to its exit status. runFixture answers --list
 * itself; otherwise parse turns the arguments into a FixtureArguments or a refusal status, and the
 * accepted ones go to the caller's write. writeFile stands apart, for callers that need an output
 * replaced in one step.
 */
#include "fixture_program.hpp"

#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <variant>

namespace rectmesh::testing {

void writeFile(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write) {
  std::filesystem::path temporary = path;
  temporary += ".partial";
  try {
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (!out) {
        throw std::runtime_error("cannot open " + temporary.string());
      }
      // A write that fails inside the callback leaves the stream in a failed state, which close()
      // doesn't clear, so the check after closing catches it as well as a failed final flush.
      write(out);
      out.close();
      if (!out) {
        throw std::runtime_error("closing " + temporary.string() + " failed");
      }
    }
    // The inner scope has closed the stream by now, so the complete contents are what takes the
    // name.
    std::filesystem::rename(temporary, path);
  } catch (...) {
    // The error_code overload doesn't throw when the removal fails, so the rethrow below still
    // carries the first error.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

namespace {

// The arguments read, or the exit status of a command line refused.
std::variant<FixtureArguments, int> parse(std::span<char*> args, const FixtureProgram& program) {
  // Four entries are the least: the program's own name, sample, format and output.
  if (args.size() < 4) {
    std::cerr << "usage: " << program.name << ' ' << program.sample << " FORMAT OUTPUT [--binary] "
              << (program.threads ? "[--threads N] " : "")
              << (program.renumbered ? "[--renumbered] " : "") << "[--expected JSON]\n";
    return 2;
  }
  FixtureArguments arguments;
  const std::optional<io::Format> format = io::formatFromName(args[2]);
  if (!format) {
    std::cerr << program.name << ": unknown format '" << args[2] << "'\n";
    return 2;
  }
  arguments.sample = args[1];
  arguments.format = *format;
  arguments.output = args[3];
  for (std::size_t k = 4; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (arg == "--binary") {
      arguments.options.binary = true;
    } else if (program.threads && arg == "--threads" && k + 1 < args.size()) {
      // The ++k consumes the value; a trailing --threads without one falls through to the unknown
      // argument refusal. Text that isn't a number makes stoul throw, which runFixture reports
      // with status 1, not 2.
      arguments.options.threads = static_cast<unsigned>(std::stoul(args[++k]));
    } else if (program.renumbered && arg == "--renumbered") {
      arguments.renumbered = true;
    } else if (arg == "--expected" && k + 1 < args.size()) {
      arguments.expected = args[++k];
    } else {
      std::cerr << program.name << ": unknown argument '" << arg << "'\n";
      return 2;
    }
  }
  return arguments;
}

}  // namespace

int runFixture(std::span<char*> args, const FixtureProgram& program,
               const std::function<void(const FixtureArguments&)>& write) {
  try {
    if (args.size() == 2 && std::string_view(args[1]) == "--list") {
      for (const std::string_view name : program.samples) {
        std::cout << name << '\n';
      }
      // Flushing first lets a failed write to standard output show in the status.
      return std::cout.flush() ? 0 : 1;
    }
    const std::variant<FixtureArguments, int> parsed = parse(args, program);
    if (const int* status = std::get_if<int>(&parsed)) {
      return *status;
    }
    write(std::get<FixtureArguments>(parsed));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << program.name << ": " << error.what() << '\n';
    return 1;
  }
}

}  // namespace rectmesh::testing
