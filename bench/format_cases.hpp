#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <rectmesh/io/mesh_format.hpp>

namespace rectmesh::bench {

/// A format as the benchmarks write it, named as their tables name it.
struct FormatCase {
  const char* name;
  io::Format format;
  bool binary;
};

/// Every format and encoding, SVG last (a box's benchmarks leave it out).
inline constexpr std::array<FormatCase, 9> formatCases{{{"vtu", io::Format::Vtu, false},
                                                        {"vtu-binary", io::Format::Vtu, true},
                                                        {"vtk", io::Format::Vtk, false},
                                                        {"vtk-binary", io::Format::Vtk, true},
                                                        {"msh", io::Format::Msh, false},
                                                        {"msh-binary", io::Format::Msh, true},
                                                        {"msh2", io::Format::Msh2, false},
                                                        {"inp", io::Format::Inp, false},
                                                        {"svg", io::Format::Svg, false}}};

/// Whether c's format holds a square (dimensions 2) or a cube (3) of side cells along each axis.
[[nodiscard]] bool holds(const FormatCase& c, std::int64_t side, int dimensions);

/// The machine's cores, at least 1.
[[nodiscard]] unsigned cores();

/// 1 and 8 threads, and the machine's cores when they are another count.
[[nodiscard]] std::vector<unsigned> threadCounts();

}  // namespace rectmesh::bench
