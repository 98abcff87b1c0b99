#pragma once

// The command line and the file handling the reader tests' fixture programs share: each writes a
// sample (a mesh or a box) in one format, and optionally what the readers must find, as JSON.
//
//   PROGRAM --list
//   PROGRAM SAMPLE FORMAT OUTPUT [--binary] [--threads N] [--renumbered] [--expected JSON]

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::testing {

/// Writes through a temporary file beside path and renames it, so that path is whole or
/// untouched.
void writeFile(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);

/// What a fixture program is: its name for messages, what its first argument names, the samples
/// --list prints and whether it takes --threads and --renumbered.
struct FixtureProgram {
  std::string_view name;
  std::string_view sample;
  std::span<const std::string_view> samples;
  bool threads = false;
  bool renumbered = false;
};

/// A command line that was accepted.
struct FixtureArguments {
  std::string sample;
  io::Format format = io::Format::Vtu;
  std::filesystem::path output;
  io::WriteOptions options;
  std::optional<std::filesystem::path> expected;
  /// Written as a caller holding the sample would write it, its nodes renumbered.
  bool renumbered = false;
};

/// Runs program over args (args[0] its own name): lists the samples, refuses a wrong command line
/// with status 2, or calls write; an exception from write is reported, with status 1.
[[nodiscard]] int runFixture(std::span<char*> args, const FixtureProgram& program,
                             const std::function<void(const FixtureArguments&)>& write);

}  // namespace rectmesh::testing
