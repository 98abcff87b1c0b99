/*
 * Turns the values a Python caller gives for a grid and its output into a mesh and a set of write
 * options, or refuses them with std::invalid_argument naming the option. describedMesh first runs
 * checked(), which gathers the sizes, cell type, axis order, box and grades into one Checked, and
 * then has meshOf build the two- or three-dimensional mesh from it. checkedWrite takes such a mesh
 * and settles format, pieces, ghost layers and threads against it. When several values are bad,
 * the order of the checks decides which one is reported, so moving a check changes what the caller
 * sees.
 */
#include "grid_request.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/files/piece_names.hpp>
#include <rectmesh/io/pipeline/number_chars.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/mesh/axis_order.hpp>

#include "argument_values.hpp"
#include "grid_axes.hpp"
#include "option_words.hpp"
#include "thread_budget.hpp"

// Every refusal below is worded as rectmesh-grid words the same value on its command line
// (app/grid_options.cpp), so that a script and a shell are told the same thing.

namespace rectmesh::python {

namespace {

using grid::binaryFiles;
using grid::cellNames;
using grid::inQuotes;
using grid::listed;
using grid::mostGhostLayers;
using grid::mostPieces;
using grid::mostThreads;

// Joins the two parts as "argument: reason". Callers such as parseCells and parseRule end in a
// call to it without a return, which [[noreturn]] allows.
[[noreturn]] void refuse(std::string_view argument, std::string_view reason) {
  std::string message(argument);
  message.append(": ").append(reason);
  throw std::invalid_argument(message);
}

// value of the option name, refused as the program refuses it below least or above most.
std::int64_t withinRange(std::string_view name, std::int64_t value, std::int64_t least,
                         std::int64_t most) {
  // Both bounds are themselves allowed: with least 1, a --threads of 0 is refused as "--threads: 0
  // must be at least 1", while 1 passes.
  if (value < least) {
    refuse(name, std::to_string(value) + " must be at least " + std::to_string(least));
  }
  if (value > most) {
    refuse(name, std::to_string(value) + " is more than " + std::to_string(most));
  }
  return value;
}

// Sizes arrive as text and are parsed here. A BadValue from the parser is reworded through refuse,
// so the caller gets the option's name in front of the parser's reason and a std::invalid_argument
// like the other refusals.
std::int64_t atLeastOne(std::string_view name, const std::string& text) {
  std::int64_t value = 0;
  try {
    value = grid::wholeNumber(text);
  } catch (const grid::BadValue& bad) {
    refuse(name, bad.what());
  }
  if (value < 1) {
    refuse(name, std::to_string(value) + " must be at least 1");
  }
  return value;
}

// A number as the program's command line would spell it: the shortest decimal that reads back
// to it, and inf and nan as typed.
std::string spelled(double value) {
  // Only a NaN differs from itself. It has to be caught here, since both comparisons with infinity
  // below are false for it and it would reach putShortest.
  if (value != value) {
    return "nan";
  }
  if (value == std::numeric_limits<double>::infinity()) {
    return "inf";
  }
  if (value == -std::numeric_limits<double>::infinity()) {
    return "-inf";
  }
  // The string is bounded by what putShortest returns, not by a terminating zero in the buffer.
  std::array<char, io::MaxNumberChars> text{};
  return {text.data(), io::putShortest(text.data(), value)};
}

// The numbers as the value of --box or --grade.
std::string spelled(const std::vector<double>& values) {
  std::string text;
  for (const double value : values) {
    // text is empty only before the first number, so commas fall between numbers and never lead:
    // infinity followed by a NaN gives "inf,nan".
    text.append(text.empty() ? "" : ",").append(spelled(value));
  }
  return text;
}

// The forms of an option's value: a rectangle's and a box's, of different counts.
struct ValueForms {
  // Each form serves twice: it is quoted in messages, and numberCount derives the expected count
  // of values from it.
  std::string_view rectangle;
  std::string_view box;
};

constexpr ValueForms boxForms{"X0,Y0,X1,Y1", "X0,Y0,Z0,X1,Y1,Z1"};
constexpr ValueForms gradeForms{"GX,GY", "GX,GY,GZ"};

// One more than the commas: "GX,GY" has one comma and stands for 2 numbers, "X0,Y0,Z0,X1,Y1,Z1"
// has five and stands for 6.
std::size_t numberCount(std::string_view form) {
  return static_cast<std::size_t>(std::count(form.begin(), form.end(), ',')) + 1;
}

// values, given for name, of the count the mesh's form has; each finite.
void requireForm(std::string_view name, const std::vector<double>& values, const ValueForms& forms,
                 bool box) {
  const std::string_view form = box ? forms.box : forms.rectangle;
  const std::string_view other = box ? forms.rectangle : forms.box;
  const std::string text = spelled(values);
  if (values.empty()) {
    refuse(name, "the value is empty; give " + std::string(form));
  }
  // Tested before the count, so a list that is both too long and holds a NaN is refused for the
  // NaN.
  for (const double value : values) {
    if (!std::isfinite(value)) {
      refuse(name, inQuotes(spelled(value)) + " is not a finite number");
    }
  }
  if (values.size() == numberCount(form)) {
    return;
  }
  std::string reason = grid::countMismatch(text, values, numberCount(form));
  // A count that fits the other kind of mesh suggests that LAYERS was forgotten or added by
  // mistake. Six numbers for --box without LAYERS add "; X0,Y0,Z0,X1,Y1,Z1 needs LAYERS" to the
  // reason.
  if (values.size() == numberCount(other)) {
    reason += box ? "; with LAYERS give " + std::string(form)
                  : "; " + std::string(other) + " needs LAYERS";
  }
  refuse(name, reason);
}

CellType parseCells(const std::string& text, bool box) {
  if (text.empty()) {
    refuse("--cells", "the value is empty; give NAME");
  }
  std::string lower = text;
  // Lowers only A to Z, whatever the locale. The lookup uses this copy, while the messages quote
  // the text as it was given.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  });
  const std::optional<CellType> type = cellTypeFromName(lower);
  if (!type) {
    refuse("--cells", inQuotes(text) + " is not one of " + listed(cellNames(), ", "));
  }
  // A known name is still refused when its cells have the wrong dimension; the two messages below
  // tell the caller whether LAYERS is the cause.
  if (cellInfo(*type).dimension == (box ? 3 : 2)) {
    return *type;
  }
  if (box) {
    refuse("--cells",
           inQuotes(text) + " cells fill a rectangle; with LAYERS give " + listed(cellNames(3)));
  }
  refuse("--cells", inQuotes(text) + " cells fill a box and need LAYERS; without LAYERS give " +
                        listed(cellNames(2)));
}

std::string ruleNames(int dimension) {
  std::string names;
  // Each order's name brings its own trailing ", ", which is why "narrowest" can be appended last
  // without a separator.
  for (const AxisOrder order : axisOrdersOf(dimension)) {
    names += std::string(axisOrderName(order)) + ", ";
  }
  return names + "narrowest";
}

// The order rule names; nothing for the narrowest.
std::optional<AxisOrder> parseRule(const std::string& text, bool box) {
  // The narrowest order depends on the cell counts, which are not passed in here, so the choice is
  // left empty and meshOf fills it in.
  if (text == "narrowest") {
    return std::nullopt;
  }
  const int dimension = box ? 3 : 2;
  if (const std::optional<AxisOrder> order = axisOrderFromName(text, dimension)) {
    return order;
  }
  // 5 - dimension swaps 2 and 3. A name that is valid for the other kind of mesh gets a message
  // saying so instead of "is not one of".
  const bool otherDimension = axisOrderFromName(text, 5 - dimension).has_value();
  if (box) {
    refuse("--rule",
           inQuotes(text) +
               (otherDimension ? " numbers a rectangle; a box takes " : " is not one of ") +
               ruleNames(3));
  }
  refuse("--rule", inQuotes(text) +
                       (otherDimension ? " orders a box's axes and needs LAYERS; a rectangle takes "
                                       : " is not one of ") +
                       ruleNames(2));
}

// The request, its values checked one by one.
struct Checked {
  std::array<std::int64_t, 3> cells{};  // x, y, z; z 0 for a rectangle
  bool box = false;
  CellType type = CellType::Quad;
  std::optional<AxisOrder> order;
  // The lower corner, then the upper one: 4 numbers for a rectangle, 6 for a box. meshOf indexes
  // them on that assumption.
  std::vector<double> corners;
  // The corners as the command line would give them, or as its default box is spelled.
  std::string boxText;
  // One per axis, x first, so 2 or 3 of them; each is 1.0 when no grade was requested.
  std::vector<double> grades;
};

// The command line's words for a geometry the library refused.
[[noreturn]] void refuseGeometry(const GeometryError& error, const Checked& checked,
                                 const GridRequest& request) {
  // The axis indexes X, Y, Z and columns, rows, layers alike, in the same order as Checked::cells.
  const auto axis = static_cast<std::size_t>(error.axis());
  constexpr std::array<std::string_view, 3> letters{"X", "Y", "Z"};
  constexpr std::array<std::string_view, 3> names{" columns", " rows", " layers"};
  const std::string letter(letters.at(axis));
  const std::string cells = std::to_string(checked.cells.at(axis)) + std::string(names.at(axis));
  const std::string lower = letter + "0";
  const std::string upper = letter + "1";
  const std::string box = inQuotes(checked.boxText);
  switch (error.fault()) {
    case GeometryFault::EmptyInterval:
      refuse("--box", upper + " must be greater than " + lower + " in " + box);
    case GeometryFault::ExtentTooLarge:
      refuse("--box", upper + " - " + lower + " is beyond the range of a double in " + box);
    case GeometryFault::BadGrading:
      refuse("--grade", "G" + letter + " must be greater than 0 in " +
                            inQuotes(request.grade ? spelled(*request.grade) : ""));
    case GeometryFault::CellsTooSmall:
      // With a grade of 1 on this axis the grading cannot be to blame, so the box is named;
      // otherwise the grades are.
      if (checked.grades.at(axis) == 1.0) {
        refuse("--box",
               box + " is too narrow for " + cells + ": the cells would be too small to represent");
      }
      refuse("--grade", inQuotes(spelled(checked.grades)) + " over " + cells +
                            " makes the smallest cell too small to represent");
    // These have no wording of their own and fall to the general refusal after the switch. Listing
    // them instead of using a default lets a compiler that checks switches point out a newly added
    // fault.
    case GeometryFault::TooFewCells:
    case GeometryFault::NotFinite:
    case GeometryFault::WrongLineCount:
    case GeometryFault::NotIncreasing:
      break;
  }
  refuse("--box, --grade", error.what());
}

Checked checked(const GridRequest& request) {
  Checked checked;
  // Rows run along y and columns along x, so the first argument goes to index 1 and the second to
  // index 0.
  checked.cells[1] = atLeastOne("ROWS", request.rows);
  checked.cells[0] = atLeastOne("COLUMNS", request.columns);
  checked.box = request.layers.has_value();
  if (checked.box) {
    checked.cells[2] = atLeastOne("LAYERS", *request.layers);
  }
  checked.type = request.cells ? parseCells(*request.cells, checked.box)
                 : checked.box ? CellType::Hexahedron
                               : CellType::Quad;
  // A second-order cell has a node halfway along each of its edges as well.
  const std::int64_t order = cellInfo(checked.type).order;
  // Multiplies the lattice points along the axes, cells x order + 1 on each. Three columns by two
  // rows of second-order cells give 7 x 5 = 35; a rectangle's z count of 0 contributes a factor of
  // 1.
  std::int64_t nodes = 1;
  bool beyond = false;
  for (const std::int64_t cells : checked.cells) {
    std::int64_t along = 0;
    // Once one step overflows, beyond stays true and short-circuits the rest, so a wrapped product
    // is never taken for a valid count.
    beyond = beyond || __builtin_mul_overflow(cells, order, &along) ||
             __builtin_add_overflow(along, 1, &along) ||
             __builtin_mul_overflow(nodes, along, &nodes);
  }
  if (beyond) {
    refuse(checked.box ? "ROWS COLUMNS LAYERS" : "ROWS COLUMNS",
           request.rows + " x " + request.columns + (checked.box ? " x " + *request.layers : "") +
               " elements have more nodes than 64-bit numbers count");
  }
  // Without a rule the first order listed for the dimension is used. An empty order therefore
  // means only that "narrowest" was asked for.
  checked.order = request.rule ? parseRule(*request.rule, checked.box)
                               : std::optional(axisOrdersOf(checked.box ? 3 : 2).front());
  if (request.box) {
    requireForm("--box", *request.box, boxForms, checked.box);
    checked.corners = *request.box;
    checked.boxText = spelled(checked.corners);
  } else {
    // Unit cells, as the program's default box.
    checked.corners = {0.0, 0.0, static_cast<double>(checked.cells[0]),
                       static_cast<double>(checked.cells[1])};
    if (checked.box) {
      checked.corners = {0.0,
                         0.0,
                         0.0,
                         static_cast<double>(checked.cells[0]),
                         static_cast<double>(checked.cells[1]),
                         static_cast<double>(checked.cells[2])};
    }
    // Spelled from the whole counts, not from the corners, because a count above 2^53 may be
    // rounded when turned into a double. Four columns and three rows give "0,0,4,3".
    const std::string columns = std::to_string(checked.cells[0]);
    const std::string rows = std::to_string(checked.cells[1]);
    checked.boxText = checked.box
                          ? "0,0,0," + columns + "," + rows + "," + std::to_string(checked.cells[2])
                          : "0,0," + columns + "," + rows;
  }
  if (request.grade) {
    requireForm("--grade", *request.grade, gradeForms, checked.box);
    checked.grades = *request.grade;
  } else {
    checked.grades.assign(checked.box ? 3 : 2, 1.0);
  }
  return checked;
}

// D must agree with checked.box: the three-dimensional case reads corners[5] and grades[2], which
// exist only for a box.
template <std::size_t D>
StructuredMesh<D> meshOf(const Checked& checked, const GridRequest& request) {
  std::array<std::int64_t, D> cells{};
  std::copy_n(checked.cells.begin(), D, cells.begin());
  const std::vector<double>& corners = checked.corners;
  // A box's corners are X0,Y0,Z0,X1,Y1,Z1, so its x and y bounds sit at 0, 1, 3 and 4, and its z
  // bounds at 2 and 5 go into depth. Only the chosen side of the conditional is evaluated, so a
  // rectangle's four numbers are not overrun.
  const Box box = D == 3 ? Box{corners[0], corners[1], corners[3], corners[4]}
                         : Box{corners[0], corners[1], corners[2], corners[3]};
  const grid::Depth depth =
      D == 3 ? grid::Depth{corners[2], corners[5], checked.grades[2]} : grid::Depth{};
  try {
    return StructuredMesh<D>(
        checked.order.value_or(narrowestAxisOrder<D>(cells)),
        grid::gradedAxes<D>(cells, box, checked.grades[0], checked.grades[1], depth), checked.type);
  } catch (const GeometryError& error) {
    // refuseGeometry does not return, which is why no return follows the handler.
    refuseGeometry(error, checked, request);
  }
}

// The pieces a .pvtu of mesh is cut into, checked as the program checks --parts.
template <std::size_t D>
std::int64_t checkedPieces(const StructuredMesh<D>& mesh, std::int64_t pieces) {
  std::array<std::int64_t, D> cells{};
  std::string size = std::to_string(mesh.rows()) + " x " + std::to_string(mesh.columns());
  // For a mesh from describedMesh these products fit in 64 bits, because checked() has already
  // refused sizes whose larger node lattice does not.
  std::int64_t boxes = mesh.rows() * mesh.columns();
  for (std::size_t axis = 0; axis < D; ++axis) {
    cells.at(axis) = mesh.cells(axis);
  }
  if constexpr (D == 3) {
    size += " x " + std::to_string(mesh.layers());
    boxes *= mesh.layers();
  }
  if (pieces > boxes) {
    refuse("--parts",
           std::to_string(pieces) + " pieces are more than the " + std::to_string(boxes) +
               (cellsPerGridBox(mesh.cellType()) > 1 ? " grid cells of a " : " elements of a ") +
               size + " mesh");
  }
  try {
    // Built only to see whether its constructor throws. Seven pieces on a 3 x 3 mesh pass the
    // count test above, yet 7 factors only as 1 x 7 and no axis has seven grid boxes.
    static_cast<void>(io::StructuredPartition<D>(cells, pieces));
  } catch (const std::invalid_argument&) {
    refuse("--parts",
           std::to_string(pieces) + " pieces cannot tile a " + size + " mesh as " +
               (D == 3 ? "rows, columns and layers of blocks" : "rows and columns of blocks"));
  }
  return pieces;
}

}  // namespace

AnyMesh describedMesh(const GridRequest& request) {
  const Checked values = checked(request);
  if (values.box) {
    return meshOf<3>(values, request);
  }
  return meshOf<2>(values, request);
}

CheckedWrite checkedWrite(const AnyMesh& mesh, const std::string& path,
                          const WriteRequest& request) {
  CheckedWrite write;
  std::optional<io::Format> given;
  if (request.format) {
    given = io::formatFromName(*request.format);
    if (!given) {
      std::vector<std::string> names;
      for (const io::FormatInfo& row : io::formatTable()) {
        names.emplace_back(row.name);
      }
      refuse("--format", inQuotes(*request.format) + " is not one of " + listed(names, ", "));
    }
  }
  // An empty path is shown in quotes, since the message would otherwise name a bare "-o ".
  const std::string argument = "-o " + (path.empty() ? inQuotes(path) : path);
  if (path.empty()) {
    refuse(argument, "the file name is empty");
  }
  const bool set = io::isPvtuPath(path);
  if (set) {
    // A .pvtu path fixes the format to VTU; an explicit --format is accepted beside it only if it
    // says the same.
    if (given && *given != io::Format::Vtu) {
      refuse(argument, "a .pvtu file names VTU pieces, not " + std::string(io::formatName(*given)) +
                           " (--format)");
    }
    write.format = io::Format::Vtu;
  } else {
    // An explicit format wins over the extension, so a path with an unknown extension is accepted
    // when --format is given.
    const std::optional<io::Format> format = given ? given : io::formatFromPath(path);
    if (!format) {
      refuse(argument, "the extension names no format (" + listed(io::knownExtensions(), ", ") +
                           "); give --format");
    }
    write.format = *format;
  }
  // Checked before the pieces, as the program checks them.
  if (request.ghostLayers) {
    // The range is tested before the kind of output, so -1 layers for a plain file is refused for
    // its value, not for the missing .pvtu.
    write.ghostLayers = withinRange("--ghost-layers", *request.ghostLayers, 0, mostGhostLayers);
    if (!set) {
      refuse("--ghost-layers", "no output is a .pvtu file; give -o NAME.pvtu");
    }
  }
  std::visit(
      [&](const auto& described) {
        if (request.parts) {
          // Called for its refusal alone; the number itself is stored through checkedPieces below.
          withinRange("--parts", *request.parts, 1, mostPieces);
          if (!set) {
            refuse("--parts", "no output is a .pvtu file; give -o NAME.pvtu");
          }
        }
        if (set) {
          // A .pvtu without --parts is written as one piece. For other outputs pieces keeps its
          // default.
          write.pieces = checkedPieces(described, request.parts.value_or(1));
        }
        const CellType type = described.cellType();
        if (!io::holdsCellType(write.format, type)) {
          refuse(argument, std::string(io::formatName(write.format)) + " files cannot hold " +
                               std::string(cellInfo(type).name) + " cells");
        }
        try {
          // The visitor is compiled once for each mesh dimension, and the layers are named as an
          // axis only where the mesh has three.
          if constexpr (std::decay_t<decltype(described)>::dimension == 3) {
            const std::array<io::NamedAxis, 3> axes{{{described.rows(), "rows"},
                                                     {described.columns(), "columns"},
                                                     {described.layers(), "layers"}}};
            io::requireWithinLimits(write.format, type, axes, io::TiedAxes::FirstNamed);
          } else {
            const std::array<io::NamedAxis, 2> axes{
                {{described.rows(), "rows"}, {described.columns(), "columns"}}};
            io::requireWithinLimits(write.format, type, axes);
          }
        } catch (const std::length_error& error) {
          // The limits are reported as std::length_error; rewording it keeps this refusal an
          // std::invalid_argument that names the output.
          refuse(argument, error.what());
        }
      },
      mesh);
  if (request.binary && !io::hasBinaryForm(write.format)) {
    refuse("--binary", "no output is a " + binaryFiles() + " file");
  }
  write.binary = request.binary;
  if (request.threads) {
    // The cast comes after the range check, so a negative number is refused instead of wrapping to
    // a huge unsigned one.
    write.threads =
        static_cast<unsigned>(withinRange("--threads", *request.threads, 1, mostThreads));
  } else {
    write.threads = grid::defaultThreads();
  }
  return write;
}

}  // namespace rectmesh::python
