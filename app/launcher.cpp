#include "launcher.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace rectmesh::grid {

namespace {

// The whole number the variable holds; nothing when it is not set or holds something else.
bool readNumber(const char* variable, int& value) noexcept {
  const char* text = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): read before threads
  if (text == nullptr) {
    return false;
  }
  const std::string_view digits(text);
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return false;
  }
  value = number;
  return true;
}

}  // namespace

LaunchedRank launchedRank() noexcept {
  // A process that started MPI without a launcher (a singleton, such as a Python script that
  // imports mpi4py) leaves PMIx's variables to the processes it starts, with Open MPI's mark of
  // a singleton: they are started by it, not by a launcher.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read before threads
  if (const char* ess = std::getenv("OMPI_MCA_ess");
      ess != nullptr && std::string_view(ess) == "singleton") {
    return {};
  }
  // Each launcher's rank and size, the first found wins. Not Slurm's own SLURM_PROCID, which a
  // batch script has too: srun gives an MPI step PMIx's or PMI's.
  constexpr std::array<std::pair<const char*, const char*>, 3> variables{{
      {"OMPI_COMM_WORLD_RANK", "OMPI_COMM_WORLD_SIZE"},
      {"PMIX_RANK", "PMIX_SIZE"},
      {"PMI_RANK", "PMI_SIZE"},
  }};
  for (const auto& [rankVariable, sizeVariable] : variables) {
    LaunchedRank found;
    if (readNumber(rankVariable, found.rank)) {
      found.launched = true;
      // A launcher that gives the rank alone still starts MPI, which tells the size.
      if (!readNumber(sizeVariable, found.size) || found.size < 1) {
        found.size = 1;
      }
      return found;
    }
  }
  return {};
}

}  // namespace rectmesh::grid
