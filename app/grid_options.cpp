#include "grid_options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/files/piece_names.hpp>
#include <rectmesh/io/formats/pvtu_text.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include <rectmesh/version.hpp>

#include "argument_values.hpp"
#include "grid_axes.hpp"
#include "option_words.hpp"
#include "output_destinations.hpp"
#include "thread_budget.hpp"

namespace rectmesh::grid {

namespace {

constexpr std::string_view programName = "rectmesh-grid";

// Every list of formats and extensions below is read from the formats' table, in its order.
// The lists of cell types are read from the cells' table, the default of each dimension first.

// Whether row's extension is an earlier format's, whose files it names.
bool extensionOfAnother(const io::FormatInfo& row) {
  return io::formatFromPath("mesh." + std::string(row.extension)) != row.format;
}

// The names --format takes.
std::vector<std::string> formatNames() {
  std::vector<std::string> names;
  for (const io::FormatInfo& row : io::formatTable()) {
    names.emplace_back(row.name);
  }
  return names;
}

// The usage's choice of names: "a|b|c".
std::string alternatives(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text.append(text.empty() ? "" : "|").append(name);
  }
  return text;
}

std::string usageLines() {
  std::string formats;
  for (const std::string& name : formatNames()) {
    formats.append(formats.empty() ? "" : "|").append(name);
  }
  return "Usage: rectmesh-grid ROWS COLUMNS [-o FILE]...\n"
         "                     [--format " +
         formats +
         "]\n"
         "                     [--cells " +
         alternatives(cellNames(2)) +
         "]\n"
         "                     [--rule rows|columns|narrowest] [--box X0,Y0,X1,Y1]\n"
         "                     [--grade GX,GY] [--binary] [--threads N] [--parts N]\n"
         "                     [--ghost-layers K] [--quiet] [--help] [--version]\n"
         "       rectmesh-grid ROWS COLUMNS LAYERS [-o FILE]...\n"
         "                     [--format " +
         formats +
         "]\n"
         "                     [--cells " +
         alternatives(cellNames(3)) +
         "]\n"
         "                     [--rule xyz|xzy|yxz|yzx|zxy|zyx|narrowest]\n"
         "                     [--box X0,Y0,Z0,X1,Y1,Z1] [--grade GX,GY,GZ]\n"
         "                     [--binary] [--threads N] [--parts N]\n"
         "                     [--ghost-layers K] [--quiet]\n";
}

// --format's help: the names, a format whose extension another shares with its title, and
// which files the later of them makes its own.
std::string formatHelp() {
  std::vector<std::string> names;
  std::string claims;
  for (const io::FormatInfo& row : io::formatTable()) {
    const bool shared = std::any_of(
        io::formatTable().begin(), io::formatTable().end(), [&row](const io::FormatInfo& other) {
          return other.format != row.format && other.extension == row.extension;
        });
    names.push_back(std::string(row.name) +
                    (shared ? " (" + std::string(row.title) + ")" : std::string()));
    if (extensionOfAnother(row)) {
      claims.append("; ")
          .append(row.name)
          .append(" also makes every .")
          .append(row.extension)
          .append(" FILE ")
          .append(row.title);
    }
  }
  return "Format of -o - and of a FILE whose extension names none: " + listed(names) +
         ", in any case" + claims;
}

// --binary's help: what it makes of each format that has a binary form.
std::string binaryHelp() {
  std::vector<std::string> forms;
  for (const io::FormatInfo& row : io::formatTable()) {
    if (!row.binaryForm.empty()) {
      forms.emplace_back(row.binaryForm);
    }
  }
  return "Binary data: " + listed(forms, ", ") + "; the other formats stay text";
}

constexpr std::string_view exitStatuses =
    "Exit status:\n"
    "  0  every output written\n"
    "  1  a failure while building or writing; every file left as it was\n"
    "  2  the command line refused; nothing built, no file touched";

constexpr std::string_view hint = "Try 'rectmesh-grid --help' for more information.\n";

// "rows, columns, narrowest", or a box's orders: the names --rule takes for a mesh of dimension.
std::string ruleNames(int dimension) {
  std::string names;
  for (const AxisOrder order : axisOrdersOf(dimension)) {
    names += std::string(axisOrderName(order)) + ", ";
  }
  return names + "narrowest";
}

// The options that take one value. CLI11 is told to keep every value of each, so that one given
// twice is refused in the command line's words rather than its own.
constexpr std::array<std::string_view, 8> singleValued{
    "--format", "--cells", "--rule", "--box", "--grade", "--threads", "--parts", "--ghost-layers"};

// Help lines end by this column, for a terminal of the classic width.
constexpr std::size_t helpWidth = 80;
// Where each option's description starts.
constexpr std::size_t descriptionColumn = 24;

// "  NAME" and its description, wrapped at spaces to lines of at most helpWidth characters.
std::string helpEntry(const std::string& name, std::string_view description) {
  std::string text = "  " + name;
  if (text.size() < descriptionColumn) {
    text.append(descriptionColumn - text.size(), ' ');
  } else {
    text.append("\n").append(descriptionColumn, ' ');
  }
  std::size_t column = descriptionColumn;
  bool firstWord = true;
  while (!description.empty()) {
    const std::size_t space = description.find(' ');
    const std::string_view word = description.substr(0, space);
    description.remove_prefix(space == std::string_view::npos ? description.size() : space + 1);
    if (!firstWord && column + 1 + word.size() > helpWidth) {
      text.append("\n").append(descriptionColumn, ' ');
      column = descriptionColumn;
      firstWord = true;
    }
    if (!firstWord) {
      text += ' ';
      ++column;
    }
    text.append(word);
    column += word.size();
    firstWord = false;
  }
  return text + "\n";
}

// The usage line CLI11 would derive names no option; users read the one they will type. CLI11
// does not wrap descriptions; this formatter does.
class GridFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* /*app*/, std::string /*name*/) const override {
    return usageLines();
  }
  std::string make_option(const CLI::Option* option, bool positional) const override {
    return helpEntry(make_option_name(option, positional) + make_option_opts(option),
                     make_option_desc(option));
  }
};

// A refused argument and what is wrong with it.
class Refusal : public std::exception {
 public:
  Refusal(std::string_view argument, std::string_view reason)
      : text(std::string(argument) + ": " + std::string(reason)) {}
  explicit Refusal(std::string whole) : text(std::move(whole)) {}
  [[nodiscard]] const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

// The refusal and where to read more: the whole usage would bury the one line that matters.
EarlyExit refused(std::string_view message) {
  std::string text(programName);
  text.append(": ").append(message).append("\n").append(hint);
  return {2, "", text};
}

std::int64_t atLeastOne(std::string_view name, const std::string& text) {
  std::int64_t value = 0;
  try {
    value = wholeNumber(text);
  } catch (const BadValue& bad) {
    throw Refusal(name, bad.what());
  }
  if (value < 1) {
    throw Refusal(name, std::to_string(value) + " must be at least 1");
  }
  return value;
}

unsigned parseThreads(const std::string& text) {
  if (text.empty()) {
    throw Refusal("--threads", "the value is empty; give N");
  }
  const std::int64_t value = atLeastOne("--threads", text);
  if (value > mostThreads) {
    throw Refusal("--threads",
                  std::to_string(value) + " is more than " + std::to_string(mostThreads));
  }
  return static_cast<unsigned>(value);
}

// The forms of an option's value: a rectangle's and a box's, of different counts.
struct ValueForms {
  std::string_view rectangle;
  std::string_view box;
};

std::size_t numberCount(std::string_view form) {
  return static_cast<std::size_t>(std::count(form.begin(), form.end(), ',')) + 1;
}

// The numbers of an option's value in the form of the mesh the sizes make; a value in the other
// form is told as such, since its count alone would not say what is wrong.
std::vector<double> numbers(std::string_view name, const std::string& text, const ValueForms& forms,
                            bool hexahedra) {
  const std::string_view form = hexahedra ? forms.box : forms.rectangle;
  const std::string_view other = hexahedra ? forms.rectangle : forms.box;
  if (text.empty()) {
    throw Refusal(name, "the value is empty; give " + std::string(form));
  }
  std::vector<double> values;
  try {
    values = finiteNumbers(text);
  } catch (const BadValue& bad) {
    throw Refusal(name, bad.what());
  }
  if (values.size() == numberCount(form)) {
    return values;
  }
  std::string reason = countMismatch(text, values, numberCount(form));
  if (values.size() == numberCount(other)) {
    reason += hexahedra ? "; with LAYERS give " + std::string(form)
                        : "; " + std::string(other) + " needs LAYERS";
  }
  throw Refusal(name, reason);
}

constexpr ValueForms boxForms{"X0,Y0,X1,Y1", "X0,Y0,Z0,X1,Y1,Z1"};
constexpr ValueForms gradeForms{"GX,GY", "GX,GY,GZ"};

// The option's rule, with the other kind of mesh's rules told as such.
void parseRule(const std::string& text, GridOptions& options) {
  if (text == "narrowest") {
    options.order = std::nullopt;
    return;
  }
  const int dimension = options.hexahedra() ? 3 : 2;
  if (const std::optional<AxisOrder> order = axisOrderFromName(text, dimension)) {
    options.order = *order;
    return;
  }
  const bool otherDimension = axisOrderFromName(text, 5 - dimension).has_value();
  if (options.hexahedra()) {
    throw Refusal("--rule",
                  inQuotes(text) +
                      (otherDimension ? " numbers a rectangle; a box takes " : " is not one of ") +
                      ruleNames(3));
  }
  throw Refusal("--rule",
                inQuotes(text) +
                    (otherDimension ? " orders a box's axes and needs LAYERS; a rectangle takes "
                                    : " is not one of ") +
                    ruleNames(2));
}

// The cell type --cells names, in any case, of the dimension the sizes give; a name of the
// other dimension's cells is told as such.
CellType parseCells(const std::string& text, bool hexahedra) {
  if (text.empty()) {
    throw Refusal("--cells", "the value is empty; give NAME");
  }
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  });
  const std::optional<CellType> type = cellTypeFromName(lower);
  if (!type) {
    throw Refusal("--cells", inQuotes(text) + " is not one of " + listed(cellNames(), ", "));
  }
  const int dimension = hexahedra ? 3 : 2;
  if (cellInfo(*type).dimension == dimension) {
    return *type;
  }
  if (hexahedra) {
    throw Refusal("--cells", inQuotes(text) + " cells fill a rectangle; with LAYERS give " +
                                 listed(cellNames(3)));
  }
  throw Refusal("--cells", inQuotes(text) +
                               " cells fill a box and need LAYERS; without LAYERS give " +
                               listed(cellNames(2)));
}

// The outputs, and whether --format was the format of any of them.
struct Outputs {
  std::vector<OutputTarget> targets;
  bool givenUsed = false;
};

Outputs parseOutputs(const std::vector<std::string>& paths, std::optional<io::Format> given) {
  Outputs parsed;
  std::vector<OutputTarget>& outputs = parsed.targets;
  for (const std::string& path : paths) {
    const std::string argument = "-o " + (path.empty() ? inQuotes(path) : path);
    if (path.empty()) {
      throw Refusal(argument, "the file name is empty");
    }
    if (std::any_of(outputs.begin(), outputs.end(),
                    [&](const OutputTarget& earlier) { return earlier.path == path; })) {
      throw Refusal(argument, path == "-" ? "standard output is given twice" : "given twice");
    }
    // A .pvtu names VTU pieces: how many, --parts says (see withPieces).
    if (path != "-" && io::isPvtuPath(path)) {
      outputs.push_back({path, io::Format::Vtu, 1});
      continue;
    }
    std::optional<io::Format> format = path == "-" ? std::nullopt : io::formatFromPath(path);
    // Both Gmsh versions are .msh files: --format msh2 says which one a .msh output gets.
    if (!format || (given && *given != *format &&
                    io::formatExtension(*given) == io::formatExtension(*format))) {
      format = given;
      parsed.givenUsed = parsed.givenUsed || given.has_value();
    }
    if (!format) {
      throw Refusal(argument, path == "-"
                                  ? "standard output needs --format"
                                  : "the extension names no format (" +
                                        listed(io::knownExtensions(), ", ") + "); give --format");
    }
    if (path == "-" && io::writesNamedFiles(*format)) {
      throw Refusal(argument, "standard output cannot take " +
                                  std::string(io::formatName(*format)) +
                                  ": an HDF5 file needs a file it can seek; give -o FILE");
    }
    outputs.push_back({path, *format});
  }
  return parsed;
}

// --ghost-layers K: a whole number from 0 to mostGhostLayers, given only with a .pvtu.
std::int64_t parseGhostLayers(const std::string& text, bool anySet) {
  const std::string_view name = "--ghost-layers";
  if (text.empty()) {
    throw Refusal(name, "the value is empty; give K");
  }
  std::int64_t layers = 0;
  try {
    layers = wholeNumber(text);
  } catch (const BadValue& bad) {
    throw Refusal(name, bad.what());
  }
  if (layers < 0) {
    throw Refusal(name, std::to_string(layers) + " must be at least 0");
  }
  if (layers > mostGhostLayers) {
    throw Refusal(name,
                  std::to_string(layers) + " is more than " + std::to_string(mostGhostLayers));
  }
  if (!anySet) {
    throw Refusal(name, "no output is a .pvtu file; give -o NAME.pvtu");
  }
  return layers;
}

// Every .pvtu output with its pieces, once the command line is known to be sound for them: a
// --parts count the mesh can be cut into, given only with a .pvtu, a --format that was meant for
// the .pvtu refused, and no piece that is another output or another .pvtu's piece.
void withPieces(GridOptions& options, const std::optional<std::string>& parts,
                const std::optional<std::string>& ghostLayers, std::optional<io::Format> given,
                bool givenUsed) {
  const auto isSet = [](const OutputTarget& output) { return output.pieces > 0; };
  if (ghostLayers) {
    options.ghostLayers = parseGhostLayers(
        *ghostLayers, std::any_of(options.outputs.begin(), options.outputs.end(), isSet));
    options.ghostLayersGiven = true;
  }
  std::int64_t pieces = 1;
  options.piecesGiven = parts.has_value();
  if (parts) {
    if (parts->empty()) {
      throw Refusal("--parts", "the value is empty; give N");
    }
    pieces = atLeastOne("--parts", *parts);
    if (pieces > mostPieces) {
      throw Refusal("--parts",
                    std::to_string(pieces) + " is more than " + std::to_string(mostPieces));
    }
    if (std::none_of(options.outputs.begin(), options.outputs.end(), isSet)) {
      throw Refusal("--parts", "no output is a .pvtu file; give -o NAME.pvtu");
    }
  }
  if (std::none_of(options.outputs.begin(), options.outputs.end(), isSet)) {
    return;
  }
  // The sizes in the command line's order.
  std::string mesh = std::to_string(options.rows) + " x " + std::to_string(options.columns);
  // The command line's check of the nodes keeps the elements within 64 bits.
  std::int64_t elements = options.rows * options.columns;
  if (options.hexahedra()) {
    mesh += " x " + std::to_string(options.layers);
    elements *= options.layers;
  }
  // Pieces are blocks of grid cells, each cut whole into the cells of the mesh's type.
  if (pieces > elements && cellsPerGridBox(options.cellType) > 1) {
    throw Refusal("--parts", std::to_string(pieces) + " pieces are more than the " +
                                 std::to_string(elements) + " grid cells of a " + mesh + " mesh");
  }
  if (pieces > elements) {
    throw Refusal("--parts", std::to_string(pieces) + " pieces are more than the " +
                                 std::to_string(elements) + " elements of a " + mesh + " mesh");
  }
  try {
    withDimension(options, [&options, pieces]<std::size_t D>() {
      static_cast<void>(io::StructuredPartition<D>(options.cells<D>(), pieces));
    });
  } catch (const std::invalid_argument&) {
    throw Refusal("--parts", std::to_string(pieces) + " pieces cannot tile a " + mesh +
                                 " mesh as " +
                                 (options.hexahedra() ? "rows, columns and layers of blocks"
                                                      : "rows and columns of blocks"));
  }
  std::map<std::string, std::string> owners;
  for (const OutputTarget& output : options.outputs) {
    owners.emplace(output.path, "-o " + output.path);
  }
  for (OutputTarget& output : options.outputs) {
    if (!isSet(output)) {
      continue;
    }
    const std::string argument = "-o " + output.path;
    if (given && *given != io::Format::Vtu && !givenUsed) {
      throw Refusal(argument, "a .pvtu file names VTU pieces, not " +
                                  std::string(io::formatName(*given)) + " (--format)");
    }
    // A link's pieces go beside the file it names, where the .pvtu's content goes.
    if (std::string linked = linkedFile(output.path); linked != output.path) {
      output.linkedFile = std::move(linked);
    }
    const std::vector<std::string> paths = io::piecePaths(output.setFile(), pieces);
    for (const std::string& piece : paths) {
      if (const auto [owner, added] = owners.emplace(piece, "a piece of " + argument); !added) {
        throw Refusal(argument, "its piece " + piece + " is " + owner->second + " too");
      }
    }
    std::vector<std::string> sources;
    for (std::int64_t piece = 0; piece < pieces; ++piece) {
      sources.push_back(io::pieceSource(output.setFile(), piece));
    }
    try {
      static_cast<void>(io::pvtuText(sources));
    } catch (const std::invalid_argument&) {
      throw Refusal(argument, "the .pvtu names its pieces in XML, which cannot hold this name");
    }
    output.pieces = pieces;
  }
}

// The long name of an option that takes a value; empty for any other word.
std::string_view valueOption(std::string_view name) {
  if (name == "-o") {
    return "--output";
  }
  for (const std::string_view known : {"--output", "--format", "--cells", "--rule", "--box",
                                       "--grade", "--threads", "--parts", "--ghost-layers"}) {
    if (name == known) {
      return known;
    }
  }
  return {};
}

// Puts an option's value in the form CLI11 reads as the user meant it:
// - CLI11 takes a word that starts with '-' and a letter or a dot for an option, so
//   "--box -inf,0,1,1" or "--grade -.5,1" would lose their values: these two always take the
//   next word, as "--box=..." does;
// - CLI11 reads "--rule=" as a missing value and then blames another word: an empty value
//   becomes a word of its own, which CLI11 keeps, so that the option's own check refuses it;
// - CLI11 keeps the '=' of "-o=a.vtu" in the file name: it is "--output=a.vtu".
std::vector<std::string> valuesSeparated(std::span<const char* const> arguments) {
  std::vector<std::string> words(arguments.begin(), arguments.end());
  std::vector<std::string> separated;
  for (std::size_t index = 0; index < words.size(); ++index) {
    const std::string& word = words[index];
    if (word == "--") {
      separated.insert(separated.end(), words.begin() + static_cast<std::ptrdiff_t>(index),
                       words.end());
      break;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = valueOption(std::string_view(word).substr(0, equals));
    std::optional<std::string> value;
    if (!name.empty() && equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if ((name == "--box" || name == "--grade") && index + 1 < words.size()) {
      value = words[++index];
    }
    if (!value) {
      separated.push_back(word);
    } else if (value->empty()) {
      separated.emplace_back(name);
      separated.emplace_back();
    } else {
      separated.push_back(std::string(name) + "=" + *value);
    }
  }
  return separated;
}

struct RawArguments {
  std::string rows;
  std::string columns;
  std::string layers;
  std::vector<std::string> outputs;
  std::string format;
  std::string cells;
  std::string rule;
  std::string box;
  std::string grade;
  std::string threads;
  std::string parts;
  std::string ghostLayers;
  bool binary = false;
  bool quiet = false;
};

// One axis of the mesh as the command line names it.
struct NamedAxis {
  std::string letter;
  std::string cells;
  double grade = 1.0;
};

NamedAxis named(Axis axis, const GridOptions& options) {
  switch (axis) {
    case Axis::X:
      return {"X", std::to_string(options.columns) + " columns", options.gradeX};
    case Axis::Y:
      return {"Y", std::to_string(options.rows) + " rows", options.gradeY};
    case Axis::Z:
      break;
  }
  return {"Z", std::to_string(options.layers) + " layers", options.depth.gradeZ};
}

// The corners of the --box a run has when none is given, unit cells, as numbers and as typed.
std::vector<double> unitCells(const GridOptions& options) {
  const auto columns = static_cast<double>(options.columns);
  const auto rows = static_cast<double>(options.rows);
  if (options.hexahedra()) {
    return {0.0, 0.0, 0.0, columns, rows, static_cast<double>(options.layers)};
  }
  return {0.0, 0.0, columns, rows};
}

std::string defaultBox(const GridOptions& options) {
  const std::string columns = std::to_string(options.columns);
  const std::string rows = std::to_string(options.rows);
  return options.hexahedra()
             ? "0,0,0," + columns + "," + rows + "," + std::to_string(options.layers)
             : "0,0," + columns + "," + rows;
}

// A geometry the library refused, said in the command line's words.
Refusal geometryRefusal(const GeometryError& error, const GridOptions& options,
                        const RawArguments& raw, bool boxGiven) {
  const NamedAxis axis = named(error.axis(), options);
  const std::string lower = axis.letter + "0";
  const std::string upper = axis.letter + "1";
  const std::string box = inQuotes(boxGiven ? raw.box : defaultBox(options));
  const std::string& cells = axis.cells;
  switch (error.fault()) {
    case GeometryFault::EmptyInterval:
      return {"--box", upper + " must be greater than " + lower + " in " + box};
    case GeometryFault::ExtentTooLarge:
      return {"--box", upper + " - " + lower + " is beyond the range of a double in " + box};
    case GeometryFault::BadGrading:
      return {"--grade", "G" + axis.letter + " must be greater than 0 in " + inQuotes(raw.grade)};
    case GeometryFault::CellsTooSmall:
      if (axis.grade == 1.0) {
        return {"--box", box + " is too narrow for " + cells +
                             ": the cells would be too small to represent"};
      }
      return {"--grade", inQuotes(raw.grade) + " over " + cells +
                             " makes the smallest cell too small to represent"};
    case GeometryFault::TooFewCells:
    case GeometryFault::NotFinite:
    case GeometryFault::WrongLineCount:
    case GeometryFault::NotIncreasing:
      break;
  }
  // The checks above the geometry's rule these out; should one slip through, its own words.
  return {"--box, --grade", error.what()};
}

// CLI11 counts the "--" it was given among the words it did not expect, and blames it too: the
// first word that is neither an option nor a size is named here instead.
void refuseExtras(const std::vector<std::string>& extras) {
  bool separated = false;
  for (const std::string& word : extras) {
    if (word == "--" && !separated) {
      separated = true;
      continue;
    }
    const bool option =
        !separated && word.size() > 1 && word[0] == '-' && (word[1] < '0' || word[1] > '9');
    throw Refusal(word, option ? "no such option" : "not expected after ROWS COLUMNS LAYERS");
  }
}

void refuseRepeats(const CLI::App& app) {
  for (const std::string_view name : singleValued) {
    if (const std::size_t count = app.count(std::string(name)); count > 1) {
      throw Refusal(name, count == 2 ? "given twice" : "given " + std::to_string(count) + " times");
    }
  }
}

GridOptions checked(const RawArguments& raw, const CLI::App& app) {
  refuseExtras(app.remaining());
  refuseRepeats(app);
  if (app.count("ROWS") == 0) {
    throw Refusal("ROWS", "missing");
  }
  if (app.count("COLUMNS") == 0) {
    throw Refusal("COLUMNS", "missing");
  }
  GridOptions options;
  options.rows = atLeastOne("ROWS", raw.rows);
  options.columns = atLeastOne("COLUMNS", raw.columns);
  const bool hexahedra = app.count("LAYERS") > 0;
  if (hexahedra) {
    options.layers = atLeastOne("LAYERS", raw.layers);
  }
  options.cellType = app.count("--cells") > 0 ? parseCells(raw.cells, hexahedra)
                     : hexahedra              ? CellType::Hexahedron
                                              : CellType::Quad;
  // A second-order cell has a node halfway along each of its edges as well.
  const std::int64_t order = cellInfo(options.cellType).order;
  std::int64_t nodes = 1;
  bool beyond = false;
  for (const std::int64_t cells : {options.rows, options.columns, options.layers}) {
    std::int64_t along = 0;
    beyond = beyond || __builtin_mul_overflow(cells, order, &along) ||
             __builtin_add_overflow(along, 1, &along) ||
             __builtin_mul_overflow(nodes, along, &nodes);
  }
  if (beyond) {
    throw Refusal(hexahedra ? "ROWS COLUMNS LAYERS" : "ROWS COLUMNS",
                  raw.rows + " x " + raw.columns + (hexahedra ? " x " + raw.layers : "") +
                      " elements have more nodes than 64-bit numbers count");
  }
  if (app.count("--rule") > 0) {
    parseRule(raw.rule, options);
  } else if (hexahedra) {
    options.order = axisOrdersOf(3).front();
  }
  std::optional<io::Format> given;
  if (app.count("--format") > 0) {
    given = io::formatFromName(raw.format);
    if (!given) {
      throw Refusal("--format",
                    inQuotes(raw.format) + " is not one of " + listed(formatNames(), ", "));
    }
  }
  Outputs outputs = parseOutputs(raw.outputs, given);
  options.outputs = std::move(outputs.targets);
  withPieces(options, app.count("--parts") > 0 ? std::optional(raw.parts) : std::nullopt,
             app.count("--ghost-layers") > 0 ? std::optional(raw.ghostLayers) : std::nullopt, given,
             outputs.givenUsed);
  if (std::optional<std::string> refusal = cellTypeRefusal(options.outputs, options.cellType)) {
    throw Refusal(std::move(*refusal));
  }
  // Each file's numbers are as wide as its format has them.
  for (const OutputTarget& output : options.outputs) {
    try {
      // Of the mesh's own cells: second-order cells have more nodes, triangles and tetrahedra
      // more elements and Gmsh faces.
      if (hexahedra) {
        // Named as the command line gives them, the first of equally long axes named.
        const std::array<io::NamedAxis, 3> axes{
            {{options.rows, "rows"}, {options.columns, "columns"}, {options.layers, "layers"}}};
        io::requireWithinLimits(output.format, options.cellType, axes, io::TiedAxes::FirstNamed);
      } else {
        const std::array<io::NamedAxis, 2> axes{
            {{options.rows, "rows"}, {options.columns, "columns"}}};
        io::requireWithinLimits(output.format, options.cellType, axes);
      }
    } catch (const std::length_error& error) {
      throw Refusal("-o " + output.path, error.what());
    }
  }
  const std::vector<double> corners =
      app.count("--box") > 0 ? numbers("--box", raw.box, boxForms, hexahedra) : unitCells(options);
  const std::vector<double> grades = app.count("--grade") > 0
                                         ? numbers("--grade", raw.grade, gradeForms, hexahedra)
                                         : std::vector<double>(hexahedra ? 3 : 2, 1.0);
  options.gradeX = grades[0];
  options.gradeY = grades[1];
  if (hexahedra) {
    options.box = {corners[0], corners[1], corners[3], corners[4]};
    options.depth = {corners[2], corners[5], grades[2]};
  } else {
    options.box = {corners[0], corners[1], corners[2], corners[3]};
  }
  // Checked here as the run will build it, so that a box or grading doubles cannot hold is
  // refused before anything is built.
  try {
    withDimension(options, [&options]<std::size_t D>() {
      static_cast<void>(gradedAxes<D>(options.cells<D>(), options.box, options.gradeX,
                                      options.gradeY, options.depth));
    });
  } catch (const GeometryError& error) {
    throw geometryRefusal(error, options, raw, app.count("--box") > 0);
  }
  options.binary = raw.binary;
  options.quiet = raw.quiet;
  if (options.binary &&
      std::none_of(options.outputs.begin(), options.outputs.end(),
                   [](const OutputTarget& output) { return io::hasBinaryForm(output.format); })) {
    throw Refusal("--binary", "no output is a " + binaryFiles() + " file");
  }
  // Neither a summary nor a file: a run that does nothing is a mistake in its command line.
  if (options.quiet && options.outputs.empty()) {
    throw Refusal("--quiet", "with no -o there is nothing to do; give -o FILE");
  }
  options.threadsGiven = app.count("--threads") > 0;
  options.threads = options.threadsGiven ? parseThreads(raw.threads) : defaultThreads();
  return options;
}

}  // namespace

std::optional<std::string> cellTypeRefusal(std::span<const OutputTarget> outputs, CellType type) {
  for (const OutputTarget& output : outputs) {
    if (!io::holdsCellType(output.format, type)) {
      return "-o " + output.path + ": " + std::string(io::formatName(output.format)) +
             " files cannot hold " + std::string(cellInfo(type).name) + " cells";
    }
  }
  return std::nullopt;
}

CommandLine parseCommandLine(std::span<const char* const> arguments) {
  CLI::App app(
      "Makes a structured mesh of ROWS x COLUMNS four-node quads or, given LAYERS, a\n"
      "box of ROWS x COLUMNS x LAYERS eight-node hexahedra (or the cells --cells\n"
      "names), numbers its nodes and writes it to each output, in the format of the\n"
      "output's extension.",
      std::string(programName));
  app.formatter(std::make_shared<GridFormatter>());
  app.allow_extras();
  app.footer(std::string(exitStatuses));
  RawArguments raw;
  // The sizes come y first, as rows and columns are said; --box and --grade go x first.
  app.add_option("ROWS", raw.rows, "Element rows, along y: a whole number of at least 1")
      ->type_name("");
  app.add_option("COLUMNS", raw.columns,
                 "Elements in each row, along x: a whole number of at least 1")
      ->type_name("");
  app.add_option("LAYERS", raw.layers,
                 "Element layers, along z: a whole number of at least 1; makes the mesh a box of "
                 "hexahedra")
      ->type_name("");
  app.add_option("-o,--output", raw.outputs,
                 "Write the mesh to FILE, in the format its extension names (" +
                     listed(io::knownExtensions(), ", ") +
                     ", in any case); - is standard output; repeatable. Without -o only the "
                     "summary is printed")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_option("--format", raw.format, formatHelp())->type_name("NAME");
  app.add_option("--cells", raw.cells,
                 "The cells, by meshio's names in any case: quad (the default), triangle (each "
                 "quad cut in two along its diagonal) or quad9 (nine nodes, second order). A "
                 "box's: hexahedron (the default), tetra (each hexahedron cut in six) or "
                 "hexahedron27 (27 nodes)")
      ->type_name("NAME");
  app.add_option("--rule", raw.rule,
                 "Node numbering: rows (the default), columns, or narrowest (the smaller "
                 "bandwidth). A box's: the order of its axes, xyz (the default), xzy, yxz, yzx, "
                 "zxy or zyx, the first fastest, or narrowest (the longest axis slowest)")
      ->type_name("NAME");
  app.add_option("--box", raw.box,
                 "The domain in x, y order, unlike ROWS COLUMNS: X1 > X0 and Y1 > Y0; default "
                 "0,0,COLUMNS,ROWS. A box's, in x, y, z order: X0,Y0,Z0,X1,Y1,Z1, Z1 > Z0 too; "
                 "default 0,0,0,COLUMNS,ROWS,LAYERS")
      ->type_name("X0,Y0,X1,Y1");
  app.add_option("--grade", raw.grade,
                 "The grading in x, y order, unlike ROWS COLUMNS: each cell GX times as wide and "
                 "GY times as high as the one before; default 1,1. A box's, in x, y, z order: "
                 "GX,GY,GZ, each layer GZ times as thick as the one below; default 1,1,1")
      ->type_name("GX,GY");
  app.add_flag("--binary", raw.binary, binaryHelp());
  app.add_option("--threads", raw.threads,
                 "Threads that format each file (a .pvtu's pieces share them), at least 1; "
                 "default: the machine's cores, two for a binary file. The files are the same "
                 "whatever their number")
      ->type_name("N");
  app.add_option("--parts", raw.parts,
                 "Write each .pvtu FILE as N VTU pieces beside it, NAME_0.vtu and on, blocks of "
                 "the mesh as near square as N allows, with the whole mesh's node and element "
                 "numbers; default 1")
      ->type_name("N");
  app.add_option("--ghost-layers", raw.ghostLayers,
                 "Grow each .pvtu FILE's pieces by K layers of the neighbouring pieces' cells "
                 "along every axis, marked as ghosts (vtkGhostType), 0 to " +
                     std::to_string(mostGhostLayers) + "; default 0, none")
      ->type_name("K");
  app.add_flag("--quiet", raw.quiet,
               "No summary and no progress; needs -o, without which nothing would be done");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(programName) + " " + VersionString,
                       "Print the version and exit");
  for (const std::string_view name : singleValued) {
    app.get_option(std::string(name))->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }

  const std::vector<std::string> words = valuesSeparated(arguments);
  std::vector<const char*> pointers;
  pointers.reserve(words.size());
  for (const std::string& word : words) {
    pointers.push_back(word.c_str());
  }
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp&) {
    return EarlyExit{0, app.help(), ""};
  } catch (const CLI::CallForVersion& version) {
    return EarlyExit{0, std::string(version.what()) + "\n", ""};
  } catch (const CLI::ParseError& error) {
    return refused(error.what());
  }
  try {
    return checked(raw, app);
  } catch (const Refusal& refusal) {
    return refused(refusal.what());
  }
}

CommandLine parseLaunchedCommandLine(std::span<const char* const> arguments, int ranks) {
  CommandLine read = parseCommandLine(arguments);
  const auto* options = std::get_if<GridOptions>(&read);
  if (ranks <= 1 || options == nullptr || !options->ghostLayersGiven || options->piecesGiven) {
    return read;
  }
  // Read again as the same command line with a piece a rank, so that the count is checked as
  // any --parts is.
  std::vector<const char*> withParts(arguments.begin(), arguments.end());
  const std::string count = std::to_string(ranks);
  withParts.push_back("--parts");
  withParts.push_back(count.c_str());
  return parseCommandLine(withParts);
}

}  // namespace rectmesh::grid
