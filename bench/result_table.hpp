#pragma once

// The Markdown tables the benchmarks end with.

#include <ostream>
#include <string>
#include <vector>

namespace rectmesh::bench {

/// A table's head row and the row under it: "| a | b |\n|---|---|\n".
[[nodiscard]] std::string tableHead(const std::vector<std::string>& columns);

/// A column for each of threads, named before, the count, then after ("run 8", "8 against 1").
[[nodiscard]] std::vector<std::string> threadColumns(const std::vector<unsigned>& threads,
                                                     const std::string& before,
                                                     const std::string& after);

/// A table's head and rows, unless no row ran.
void printTable(std::ostream& out, const std::string& head, const std::string& rows);

/// "met" or "missed", for a goal's column.
[[nodiscard]] const char* verdict(bool met);

}  // namespace rectmesh::bench
