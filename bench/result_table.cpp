/*
 * Assembles Markdown tables as text in memory: callers get the head and the thread columns as
 * strings, format the rows themselves, and hand head and rows to printTable at the end.
 */
#include "result_table.hpp"

#include <utility>

namespace rectmesh::bench {

std::string tableHead(const std::vector<std::string>& columns) {
  // Both lines gain a cell in the same pass, so their cell counts cannot differ.
  std::string head = "|";
  std::string rule = "|";
  for (const std::string& column : columns) {
    head += " " + column + " |";
    rule += "---|";
  }
  return head + "\n" + rule + "\n";
}

std::vector<std::string> threadColumns(const std::vector<unsigned>& threads,
                                       const std::string& before, const std::string& after) {
  std::vector<std::string> columns;
  columns.reserve(threads.size());
  for (const unsigned count : threads) {
    std::string column = before;
    column += std::to_string(count);
    column += after;
    columns.push_back(std::move(column));
  }
  return columns;
}

void printTable(std::ostream& out, const std::string& head, const std::string& rows) {
  if (!rows.empty()) {
    out << head << rows;
  }
}

const char* verdict(bool met) { return met ? "met" : "missed"; }

}  // namespace rectmesh::bench
