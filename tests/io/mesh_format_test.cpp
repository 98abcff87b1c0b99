#include <rectmesh/io/mesh_format.hpp>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using rectmesh::io::Format;

struct Known {
  Format format;
  const char* name;
  const char* extension;
  Format ofExtension;  // what a path with the extension is written as
};

// Both Gmsh versions are .msh files; a .msh path is the current version, 4.1.
constexpr std::array<Known, 6> formats{{
    {Format::Vtu, "vtu", "vtu", Format::Vtu},
    {Format::Vtk, "vtk", "vtk", Format::Vtk},
    {Format::Msh, "msh", "msh", Format::Msh},
    {Format::Msh2, "msh2", "msh", Format::Msh},
    {Format::Inp, "inp", "inp", Format::Inp},
    {Format::Svg, "svg", "svg", Format::Svg},
}};

TEST(MeshFormat, NamesAndExtensionsReadBackToTheirFormats) {
  for (const Known& known : formats) {
    EXPECT_EQ(rectmesh::io::formatName(known.format), known.name);
    EXPECT_EQ(rectmesh::io::formatFromName(known.name), known.format) << known.name;
    EXPECT_EQ(rectmesh::io::formatExtension(known.format), known.extension) << known.name;
    EXPECT_EQ(rectmesh::io::formatFromPath(std::string("out/mesh.") + known.extension),
              known.ofExtension)
        << known.name;
  }
}

// Users type names and extensions in either case; the file keeps the name they typed.
TEST(MeshFormat, NamesAndExtensionsAreReadInAnyCase) {
  EXPECT_EQ(rectmesh::io::formatFromName("VTU"), Format::Vtu);
  EXPECT_EQ(rectmesh::io::formatFromName("Msh"), Format::Msh);
  EXPECT_EQ(rectmesh::io::formatFromName("MSH2"), Format::Msh2);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/mesh.MSH"), Format::Msh);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/MESH.INP"), Format::Inp);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/mesh.sVg"), Format::Svg);
}

TEST(MeshFormat, OtherNamesAndExtensionsAreNoFormat) {
  for (const char* name : {"", "vt", "vtux", "stl", ".vtu", "VTU2", "v\xd4u", "msh4", "msh22"}) {
    EXPECT_EQ(rectmesh::io::formatFromName(name), std::nullopt) << name;
  }
  for (const char* path : {"mesh", "mesh.", "mesh.STL", "mesh.stl", "vtu", ".hidden/mesh",
                           "mesh.vtu.gz", "mesh.msh2", "mesh.MSH2", "mesh.msh4"}) {
    EXPECT_EQ(rectmesh::io::formatFromPath(path), std::nullopt) << path;
  }
}

}  // namespace
