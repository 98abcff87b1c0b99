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

// Users type names and extensions in either case; the file keeps the name they typed.
TEST(MeshFormat, NamesAndExtensionsAreReadInAnyCase) {
  EXPECT_EQ(rectmesh::io::formatFromName("VTU"), Format::Vtu);
  EXPECT_EQ(rectmesh::io::formatFromName("Msh"), Format::Msh);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/MESH.INP"), Format::Inp);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/mesh.sVg"), Format::Svg);
}

TEST(MeshFormat, OtherNamesAndExtensionsAreNoFormat) {
  for (const char* name : {"", "vt", "vtux", "stl", ".vtu", "VTU2", "v\xd4u"}) {
    EXPECT_EQ(rectmesh::io::formatFromName(name), std::nullopt) << name;
  }
  for (const char* path :
       {"mesh", "mesh.", "mesh.STL", "mesh.stl", "vtu", ".hidden/mesh", "mesh.vtu.gz"}) {
    EXPECT_EQ(rectmesh::io::formatFromPath(path), std::nullopt) << path;
  }
}

}  // namespace
