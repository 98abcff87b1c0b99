#include <rectmesh/io/mesh_format.hpp>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using rectmesh::io::Format;

TEST(MeshFormat, NamesReadBackToTheirFormats) {
  constexpr std::array<std::pair<Format, const char*>, 5> table{{{Format::Vtu, "vtu"},
                                                                 {Format::Vtk, "vtk"},
                                                                 {Format::Msh, "msh"},
                                                                 {Format::Inp, "inp"},
                                                                 {Format::Svg, "svg"}}};
  for (const auto& [format, name] : table) {
    EXPECT_EQ(rectmesh::io::formatName(format), name);
    EXPECT_EQ(rectmesh::io::formatFromName(name), format) << name;
    EXPECT_EQ(rectmesh::io::formatFromPath(std::string("out/mesh.") + name), format) << name;
  }
}

TEST(MeshFormat, OtherNamesAndExtensionsAreNoFormat) {
  for (const char* name : {"", "VTU", "vt", "vtux", "stl", ".vtu"}) {
    EXPECT_EQ(rectmesh::io::formatFromName(name), std::nullopt) << name;
  }
  for (const char* path :
       {"mesh", "mesh.", "mesh.VTU", "mesh.stl", "vtu", ".hidden/mesh", "mesh.vtu.gz"}) {
    EXPECT_EQ(rectmesh::io::formatFromPath(path), std::nullopt) << path;
  }
}

}  // namespace
