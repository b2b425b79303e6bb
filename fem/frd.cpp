/*
 * Turns the text of a CalculiX result file into blocks of node values in one pass over its lines.
 * The first characters of a line tell its kind, and a small state decides what a " -1" line means,
 * since nodes and results share that prefix. A time is held until the next blocks take it.
 */
#include "fem/frd.hpp"

#include <cstdlib>
#include <sstream>

#include "fem/deck.hpp"

namespace psens::fem {

namespace {

bool starts_with(const std::string& line, const char* key) { return line.rfind(key, 0) == 0; }

// A number of a fixed-width field; the fields of a result line run together when negative.
double field(const std::string& line, std::size_t at, std::size_t width) {
  const std::string text = line.substr(at, width);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) throw Error("the solver's result file has a malformed line: " + line);
  return v;
}

}  // namespace

const FrdBlock* FrdResult::last(const std::string& name, double time) const {
  const FrdBlock* found = nullptr;
  // The last match in file order wins, whatever the times of earlier matches. The pointer leads
  // into `blocks`, so it holds only while that vector is unchanged.
  for (const FrdBlock& b : blocks)
    if (b.name == name && b.time <= time) found = &b;
  return found;
}

FrdResult parse_frd(const std::string& text) {
  FrdResult r;
  std::istringstream in(text);
  std::string line;
  enum class In { Nothing, Nodes, Results } state = In::Nothing;
  double time = 0;
  bool seen_header = false;
  // Node ids take 5 characters in the short form of the file and 10 in the long one.
  std::size_t id_width = 10;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (starts_with(line, "    1C")) seen_header = true;
    if (starts_with(line, "    2C")) {
      state = In::Nodes;
      std::istringstream fields(line.substr(6));
      std::size_t count = 0;
      int format = 1;
      fields >> count >> format;
      id_width = format == 0 ? 5 : 10;
    } else if (starts_with(line, "  100C")) {
      std::istringstream fields(line.substr(12));
      fields >> time;
    } else if (starts_with(line, " -4")) {
      std::istringstream fields(line.substr(3));
      FrdBlock b;
      fields >> b.name;
      b.time = time;
      r.blocks.push_back(std::move(b));
      state = In::Results;
    } else if (starts_with(line, " -3")) {
      // Further " -1" lines are ignored until a node or result header sets the state again.
      state = In::Nothing;
    } else if (starts_with(line, " -1") && state != In::Nothing) {
      const int id = static_cast<int>(field(line, 3, id_width));
      if (state == In::Nodes) {
        ++r.node_count;
        continue;
      }
      std::vector<double> v;
      // With 10-character ids the values start at offsets 13, 25, 37 and so on, so an 85-character
      // line holds six; a tail under 12 characters is dropped.
      for (std::size_t at = 3 + id_width; at + 12 <= line.size(); at += 12)
        v.push_back(field(line, at, 12));
      r.blocks.back().values[id] = std::move(v);
    }
  }
  if (!seen_header) throw Error("the solver's result file is not a CalculiX result file");
  return r;
}

}  // namespace psens::fem
