/*
 * Builds the XML text of a .pvtu file, which names the piece files of a parallel grid and declares
 * the arrays they share. The arguments are checked first, then the text grows in file order:
 * header, array declarations, one Piece line per source, closing tags. Each source name is checked
 * and escaped character by character, and one bad name throws, so no text is returned.
 */
#include <rectmesh/io/formats/pvtu_text.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rectmesh::io {

namespace {

// The length of the UTF-8 sequence at text[at] of a character XML 1.0 holds, 0 if there is none:
// a truncated, overlong or surrogate sequence, a control character, U+FFFE or U+FFFF.
std::size_t xmlCharacter(std::string_view text, std::size_t at) noexcept {
  // char may be signed, and a byte such as 0xE2 would then compare as negative, below 0x80.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  }
  std::size_t length = 0;
  std::uint32_t code = 0;
  // The smallest code that needs this many bytes. It exposes overlong forms: C0 AF decodes to
  // 0x2F, below 0x80, and is refused.
  std::uint32_t lowest = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    code = lead & 0x1FU;
    lowest = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    code = lead & 0x0FU;
    lowest = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    code = lead & 0x07U;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which reads length bytes. The caller keeps at below text.size(), so the
  // subtraction cannot wrap.
  if (text.size() - at < length) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0U) != 0x80U) {
      return 0;
    }
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6U) | (byte(k) & 0x3FU);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // Four bytes can encode values up to 0x1FFFFF, hence the upper bound as well.
  const bool allowed =
      code >= lowest && code <= 0x10FFFF && !surrogate && code != 0xFFFE && code != 0xFFFF;
  return allowed ? length : 0;
}

// name in an attribute value: markup escaped, and the white space an XML reader would turn into
// spaces kept as character references.
std::string attribute(std::string_view name, std::size_t piece) {
  std::string escaped;
  // The step is the character's length, at least 1 once the check below has passed, so the loop
  // ends.
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = xmlCharacter(name, at);
    if (length == 0) {
      throw std::invalid_argument("pvtuText: the name of piece " + std::to_string(piece) +
                                  " is not UTF-8 text that XML can hold");
    }
    // The first byte decides: the characters to escape are single bytes, and a longer sequence
    // starts at 0x80 or above, so it is copied whole by the default case.
    switch (name[at]) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\t':
        escaped += "&#9;";
        break;
      case '\n':
        escaped += "&#10;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        escaped.append(name, at, length);
        break;
    }
    at += length;
  }
  return escaped;
}

}  // namespace

std::string pvtuText(std::span<const std::string> pieceSources, std::int64_t ghostLevel) {
  if (pieceSources.empty()) {
    throw std::invalid_argument("pvtuText: a .pvtu file names at least one piece");
  }
  if (ghostLevel < 0) {
    throw std::invalid_argument("pvtuText: the ghost level " + std::to_string(ghostLevel) +
                                " is below 0");
  }
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<VTKFile type=\"PUnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" "
      "header_type=\"UInt64\">\n"
      "  <PUnstructuredGrid GhostLevel=\"" +
      std::to_string(ghostLevel) +
      "\">\n"
      "    <PPointData Scalars=\"node\">\n"
      "      <PDataArray type=\"Int64\" Name=\"node\"/>\n"
      "    </PPointData>\n"
      "    <PCellData Scalars=\"element\">\n"
      "      <PDataArray type=\"Int64\" Name=\"element\"/>\n";
  // At level 0 the element numbers are the only cell array declared.
  if (ghostLevel > 0) {
    text += "      <PDataArray type=\"UInt8\" Name=\"vtkGhostType\"/>\n";
  }
  text +=
      "    </PCellData>\n"
      "    <PPoints>\n"
      "      <PDataArray type=\"Float64\" Name=\"Points\" NumberOfComponents=\"3\"/>\n"
      "    </PPoints>\n";
  for (std::size_t piece = 0; piece < pieceSources.size(); ++piece) {
    // Pieces keep the order given. The index serves the error message and counts from 0, so a bad
    // third name is reported as piece 2.
    text += "    <Piece Source=\"" + attribute(pieceSources[piece], piece) + "\"/>\n";
  }
  text += "  </PUnstructuredGrid>\n</VTKFile>\n";
  return text;
}

}  // namespace rectmesh::io
