// The .pvtu text: what it declares and names, its ghost level, names escaped for XML, names XML
// cannot hold refused.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/io/formats/pvtu_text.hpp>

namespace {

namespace io = rectmesh::io;

// The whole text is compared, so indentation, attribute order and the final newline count as much
// as the names. The call gives no ghost level and expects GhostLevel 0.
TEST(PvtuText, DeclaresTheVtuArraysAndNamesEveryPieceInOrder) {
  const std::vector<std::string> pieces{"mesh_0.vtu", "mesh_1.vtu", "mesh_2.vtu"};
  EXPECT_EQ(io::pvtuText(pieces),
            "<?xml version=\"1.0\"?>\n"
            "<VTKFile type=\"PUnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" "
            "header_type=\"UInt64\">\n"
            "  <PUnstructuredGrid GhostLevel=\"0\">\n"
            "    <PPointData Scalars=\"node\">\n"
            "      <PDataArray type=\"Int64\" Name=\"node\"/>\n"
            "    </PPointData>\n"
            "    <PCellData Scalars=\"element\">\n"
            "      <PDataArray type=\"Int64\" Name=\"element\"/>\n"
            "    </PCellData>\n"
            "    <PPoints>\n"
            "      <PDataArray type=\"Float64\" Name=\"Points\" NumberOfComponents=\"3\"/>\n"
            "    </PPoints>\n"
            "    <Piece Source=\"mesh_0.vtu\"/>\n"
            "    <Piece Source=\"mesh_1.vtu\"/>\n"
            "    <Piece Source=\"mesh_2.vtu\"/>\n"
            "  </PUnstructuredGrid>\n"
            "</VTKFile>\n");
}

// Pieces with ghost layers: the level, and their vtkGhostType array among the cell data; level 0
// is the text without ghosts.
TEST(PvtuText, GivesTheGhostLevelAndDeclaresTheGhostArrayAboveZero) {
  const std::vector<std::string> pieces{"mesh_0.vtu", "mesh_1.vtu"};
  EXPECT_EQ(io::pvtuText(pieces, 0), io::pvtuText(pieces));
  EXPECT_EQ(io::pvtuText(pieces, 0).find("vtkGhostType"), std::string::npos);
  // The expected text is the ghostless one with two edits, so a level above zero may change
  // nothing else. A level of two digits shows that the number is written out in full.
  std::string expected = io::pvtuText(pieces);
  const std::string level = "GhostLevel=\"0\"";
  expected.replace(expected.find(level), level.size(), "GhostLevel=\"12\"");
  const std::string element = "      <PDataArray type=\"Int64\" Name=\"element\"/>\n";
  // Inserting after the newline that ends the element array puts the ghost array on its own line,
  // still inside PCellData.
  expected.insert(expected.find(element) + element.size(),
                  "      <PDataArray type=\"UInt8\" Name=\"vtkGhostType\"/>\n");
  EXPECT_EQ(io::pvtuText(pieces, 12), expected);
  // Catching the exception by hand, rather than with EXPECT_THROW, lets the message be compared
  // too; ADD_FAILURE is reached only when nothing was thrown.
  try {
    static_cast<void>(io::pvtuText(pieces, -1));
    ADD_FAILURE() << "a level below 0 accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "pvtuText: the ghost level -1 is below 0");
  }
}

TEST(PvtuText, EscapesMarkupAndTheWhiteSpaceAReaderWouldTurnToSpaces) {
  // The apostrophe stays as it is because the attribute is delimited by double quotes. Tab, line
  // feed and carriage return become character references, which attribute normalization leaves
  // alone, and the two-byte and four-byte UTF-8 sequences pass through unchanged.
  const std::vector<std::string> pieces{"a&b<c>\"d'\te\nf\rg \xC3\xA9\xF0\x9F\x98\x80.vtu"};
  const std::string text = io::pvtuText(pieces);
  EXPECT_NE(text.find("<Piece Source=\"a&amp;b&lt;c&gt;&quot;d'&#9;e&#10;f&#13;g "
                      "\xC3\xA9\xF0\x9F\x98\x80.vtu\"/>\n"),
            std::string::npos)
      << text;
}

TEST(PvtuText, RefusesNamesXmlCannotHold) {
  struct Refused {
    const char* why;
    std::string name;
  };
  // Several names are well-formed in bit pattern but not in value: C0 AF spells U+002F in two
  // bytes, ED A0 80 gives U+D800, and F4 90 80 80 gives U+110000, one past the last code point.
  for (const Refused& refused :
       {Refused{"a control character", "a\x01.vtu"},
        Refused{"delete is allowed, escape is not", "\x7f\x1b.vtu"},
        Refused{"a lone continuation byte", "a\x80.vtu"},
        Refused{"a byte no UTF-8 has", "a\xFF.vtu"}, Refused{"a sequence cut short", "a\xC3"},
        Refused{"a lead byte before a plain one", "caf\xE9.vtu"},
        Refused{"an overlong slash", "a\xC0\xAF.vtu"}, Refused{"a surrogate", "a\xED\xA0\x80.vtu"},
        Refused{"U+FFFE", "a\xEF\xBF\xBE.vtu"},
        Refused{"beyond U+10FFFF", "a\xF4\x90\x80\x80.vtu"}}) {
    // The refused name comes second, so the message must count pieces from 0 and the check must go
    // on past a good first name.
    const std::vector<std::string> pieces{"fine.vtu", refused.name};
    try {
      static_cast<void>(io::pvtuText(pieces));
      ADD_FAILURE() << refused.why << ": accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(),
                   "pvtuText: the name of piece 1 is not UTF-8 text that XML can hold")
          << refused.why;
    }
  }
  // An empty list is refused as well; only the exception's type is checked here.
  EXPECT_THROW(static_cast<void>(io::pvtuText({})), std::invalid_argument);
}

}  // namespace
