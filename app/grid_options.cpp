#include "grid_options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include <rectmesh/version.hpp>

#include "argument_values.hpp"

namespace rectmesh::grid {

namespace {

constexpr std::string_view programName = "rectmesh-grid";

constexpr std::string_view usageLines =
    "Usage: rectmesh-grid ROWS COLUMNS [-o FILE]... [--format vtu|vtk|msh|inp|svg]\n"
    "                     [--rule rows|columns|narrowest] [--box X0,Y0,X1,Y1] [--grade GX,GY]\n"
    "                     [--binary] [--quiet] [--help] [--version]\n";

constexpr std::string_view hint = "Run 'rectmesh-grid --help' for every option.\n";

constexpr std::string_view formatNames = "vtu, vtk, msh, inp, svg";

// Node numbers are 32-bit, so (rows + 1) × (columns + 1) must stay within them.
constexpr std::int64_t largestNode = std::numeric_limits<std::int32_t>::max();

// The usage line CLI11 would derive names no option; users read the one they will type.
class GridFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* /*app*/, std::string /*name*/) const override {
    return std::string(usageLines);
  }
};

// A refused argument and what is wrong with it.
class Refusal : public std::exception {
 public:
  Refusal(std::string_view argument, std::string_view reason)
      : text(std::string(argument) + ": " + std::string(reason)) {}
  [[nodiscard]] const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

EarlyExit refused(std::string_view message) {
  std::string text(programName);
  text.append(": ").append(message).append("\n").append(usageLines).append(hint);
  return {2, "", text};
}

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

std::int32_t dimension(std::string_view name, const std::string& text) {
  std::int64_t value = 0;
  try {
    value = wholeNumber(text);
  } catch (const BadValue& bad) {
    throw Refusal(name, bad.what());
  }
  if (value < 1) {
    throw Refusal(name, std::to_string(value) + " must be at least 1");
  }
  if (value >= largestNode) {
    throw Refusal(name, std::to_string(value) + " is too large for 32-bit node numbers");
  }
  return static_cast<std::int32_t>(value);
}

std::vector<double> numbers(std::string_view name, const std::string& text, std::size_t count) {
  try {
    return finiteNumbers(text, count);
  } catch (const BadValue& bad) {
    throw Refusal(name, bad.what());
  }
}

Box parseBox(const std::string& text) {
  const std::vector<double> corners = numbers("--box", text, 4);
  const Box box{corners[0], corners[1], corners[2], corners[3]};
  if (box.x1 <= box.x0) {
    throw Refusal("--box", "X1 must be greater than X0 in " + inQuotes(text));
  }
  if (box.y1 <= box.y0) {
    throw Refusal("--box", "Y1 must be greater than Y0 in " + inQuotes(text));
  }
  return box;
}

RuleChoice parseRule(const std::string& text) {
  if (text == "rows") {
    return RuleChoice::Rows;
  }
  if (text == "columns") {
    return RuleChoice::Columns;
  }
  if (text == "narrowest") {
    return RuleChoice::Narrowest;
  }
  throw Refusal("--rule", inQuotes(text) + " is not one of rows, columns, narrowest");
}

std::vector<OutputTarget> parseOutputs(const std::vector<std::string>& paths,
                                       std::optional<io::Format> given) {
  std::vector<OutputTarget> outputs;
  for (const std::string& path : paths) {
    const std::string argument = "-o " + (path.empty() ? inQuotes(path) : path);
    if (path.empty()) {
      throw Refusal(argument, "the file name is empty");
    }
    if (std::any_of(outputs.begin(), outputs.end(),
                    [&](const OutputTarget& earlier) { return earlier.path == path; })) {
      throw Refusal(argument, path == "-" ? "standard output is given twice" : "given twice");
    }
    std::optional<io::Format> format = path == "-" ? std::nullopt : io::formatFromPath(path);
    if (!format) {
      format = given;
    }
    if (!format) {
      throw Refusal(argument, path == "-" ? "standard output needs --format"
                                          : "the extension names no format (.vtu, .vtk, .msh, "
                                            ".inp, .svg); give --format");
    }
    outputs.push_back({path, *format});
  }
  return outputs;
}

// CLI11 takes a word that starts with '-' and a letter or a dot for an option, so
// "--box -inf,0,1,1" or "--grade -.5,1" would lose their values. These two always take the next
// word, as "--box=..." does.
std::vector<std::string> joinNumberLists(std::span<const char* const> arguments) {
  std::vector<std::string> words(arguments.begin(), arguments.end());
  std::vector<std::string> joined;
  for (std::size_t index = 0; index < words.size(); ++index) {
    const std::string& word = words[index];
    if (word == "--") {
      joined.insert(joined.end(), words.begin() + static_cast<std::ptrdiff_t>(index), words.end());
      break;
    }
    if ((word == "--box" || word == "--grade") && index + 1 < words.size()) {
      joined.push_back(word + "=" + words[index + 1]);
      ++index;
    } else {
      joined.push_back(word);
    }
  }
  return joined;
}

struct RawArguments {
  std::string rows;
  std::string columns;
  std::vector<std::string> outputs;
  std::string format;
  std::string rule = "rows";
  std::string box;
  std::string grade = "1,1";
  bool binary = false;
  bool quiet = false;
};

GridOptions checked(const RawArguments& raw, const CLI::App& app) {
  if (app.count("ROWS") == 0) {
    throw Refusal("ROWS", "missing");
  }
  if (app.count("COLUMNS") == 0) {
    throw Refusal("COLUMNS", "missing");
  }
  GridOptions options;
  options.rows = dimension("ROWS", raw.rows);
  options.columns = dimension("COLUMNS", raw.columns);
  const std::int64_t nodes = (std::int64_t{options.rows} + 1) * (std::int64_t{options.columns} + 1);
  if (nodes > largestNode) {
    throw Refusal("ROWS COLUMNS", raw.rows + " x " + raw.columns + " elements have " +
                                      std::to_string(nodes) +
                                      " nodes, more than 32-bit node numbers reach (" +
                                      std::to_string(largestNode) + ")");
  }
  options.rule = parseRule(raw.rule);
  std::optional<io::Format> given;
  if (app.count("--format") > 0) {
    given = io::formatFromName(raw.format);
    if (!given) {
      throw Refusal("--format",
                    inQuotes(raw.format) + " is not one of " + std::string(formatNames));
    }
  }
  options.outputs = parseOutputs(raw.outputs, given);
  options.box = app.count("--box") > 0 ? parseBox(raw.box)
                                       : Box{0.0, 0.0, static_cast<double>(options.columns),
                                             static_cast<double>(options.rows)};
  const std::vector<double> grades = numbers("--grade", raw.grade, 2);
  if (grades[0] <= 0.0 || grades[1] <= 0.0) {
    throw Refusal("--grade", "GX and GY must be greater than 0 in " + inQuotes(raw.grade));
  }
  options.gradeX = grades[0];
  options.gradeY = grades[1];
  options.binary = raw.binary;
  options.quiet = raw.quiet;
  if (options.binary &&
      std::none_of(options.outputs.begin(), options.outputs.end(),
                   [](const OutputTarget& output) { return output.format == io::Format::Vtu; })) {
    throw Refusal("--binary", "no output is a VTU file");
  }
  return options;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
  CLI::App app(
      "Makes a structured mesh of ROWS x COLUMNS four-node quads, numbers its nodes\n"
      "and writes it to each output, in the format of the output's extension.",
      std::string(programName));
  app.formatter(std::make_shared<GridFormatter>());
  RawArguments raw;
  app.add_option("ROWS", raw.rows, "Element rows, a whole number of at least 1")->type_name("");
  app.add_option("COLUMNS", raw.columns, "Elements in each row, a whole number of at least 1")
      ->type_name("");
  app.add_option("-o,--output", raw.outputs,
                 "Write the mesh to FILE, in the format its extension names (.vtu, .vtk, .msh, "
                 ".inp, .svg); - is standard output; repeatable")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_option("--format", raw.format,
                 "Format of -o - and of a FILE whose extension names none: vtu, vtk, msh, inp or "
                 "svg")
      ->type_name("NAME");
  app.add_option("--rule", raw.rule,
                 "Node numbering: rows (the default), columns, or narrowest (the smaller "
                 "bandwidth)")
      ->type_name("NAME");
  app.add_option("--box", raw.box, "The domain, X1 > X0 and Y1 > Y0; default 0,0,COLUMNS,ROWS")
      ->type_name("X0,Y0,X1,Y1");
  app.add_option("--grade", raw.grade,
                 "Each cell GX times as wide and GY times as high as the one before; default 1,1")
      ->type_name("GX,GY");
  app.add_flag("--binary", raw.binary, "VTU data as raw appended binary");
  app.add_flag("--quiet", raw.quiet, "No summary and no progress");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(programName) + " " + VersionString,
                       "Print the version and exit");

  const std::vector<std::string> words = joinNumberLists(arguments);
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

}  // namespace rectmesh::grid
