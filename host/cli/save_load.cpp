// save and load in Octave's text format (the default, -text) and as plain numbers (-ascii), so
// that variables saved by psens load in Octave and the other way round.
#include "host/cli/save_load.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/cli/values.hpp"
#include "host/core/files.hpp"

namespace psens::cli {

using host::fail;
using host::Value;

namespace {

// Octave writes 17 significant digits, enough to read every double back exactly.
std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

std::string element(const Matrix& m, std::size_t k) {
  if (!m.is_complex()) return number(m.real(k));
  return "(" + number(m.real(k)) + "," + number(m.imag(k)) + ")";
}

std::string text_form(const std::string& name, const Value& v) {
  std::string s = "# name: " + name + "\n";
  if (!v.is_array())
    fail("save: " + name + " is a " + v.class_name() +
         "; only numbers, text and logicals are saved");
  const Matrix& m = v.matrix();
  if (v.is_char()) {
    s += "# type: sq_string\n# elements: " + std::to_string(m.rows()) + "\n";
    for (std::size_t i = 0; i < m.rows(); ++i) {
      std::string row;
      for (std::size_t j = 0; j < m.cols(); ++j) row += char_of(m.real(i + j * m.rows()));
      s += "# length: " + std::to_string(row.size()) + "\n" + row + "\n";
    }
    return s + "\n\n";
  }
  const std::string kind = v.is_logical() ? "bool" : m.is_complex() ? "complex" : "";
  if (m.is_scalar()) {
    s += "# type: " +
         (kind.empty() ? std::string("scalar") : kind + (v.is_logical() ? "" : " scalar")) + "\n" +
         element(m, 0) + "\n\n\n";
    return s;
  }
  s += "# type: " + (kind.empty() ? std::string("matrix") : kind + " matrix") + "\n";
  s += "# rows: " + std::to_string(m.rows()) + "\n# columns: " + std::to_string(m.cols()) + "\n";
  for (std::size_t i = 0; i < m.rows(); ++i) {
    for (std::size_t j = 0; j < m.cols(); ++j) s += " " + element(m, i + j * m.rows());
    s += "\n";
  }
  return s + "\n\n";
}

std::string ascii_form(const std::string& name, const Value& v) {
  if (!v.is_array() || v.matrix().is_complex())
    fail("save: " + name + " cannot be saved as plain numbers");
  const Matrix& m = v.matrix();
  std::string s;
  char buffer[40];
  for (std::size_t i = 0; i < m.rows(); ++i) {
    for (std::size_t j = 0; j < m.cols(); ++j) {
      std::snprintf(buffer, sizeof buffer, " %.8e", m.real(i + j * m.rows()));
      s += buffer;
    }
    s += "\n";
  }
  return s;
}

double parse_number(const std::string& t) {
  if (t == "NaN" || t == "NA") return std::nan("");
  if (t == "Inf") return INFINITY;
  if (t == "-Inf") return -INFINITY;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0') fail("load: failed to read the number '" + t + "'");
  return v;
}

// One element as written: a number, or (re,im).
cplx parse_element(const std::string& t) {
  if (!t.empty() && t[0] == '(') {
    const auto comma = t.find(',');
    if (comma == std::string::npos || t.back() != ')') fail("load: failed to read '" + t + "'");
    return {parse_number(t.substr(1, comma - 1)),
            parse_number(t.substr(comma + 1, t.size() - comma - 2))};
  }
  return parse_number(t);
}

std::string header_value(std::istream& in, const std::string& key) {
  std::string line;
  while (std::getline(in, line) && line.empty()) {
  }
  const std::string prefix = "# " + key + ": ";
  if (line.rfind(prefix, 0) != 0) fail("load: expected '" + prefix + "' but read '" + line + "'");
  return line.substr(prefix.size());
}

std::size_t count(std::istream& in, const std::string& key) {
  const std::string v = header_value(in, key);
  const double n = parse_number(v);
  if (!(n >= 0) || n != std::floor(n) || n > 1e9) fail("load: bad " + key + " '" + v + "'");
  return static_cast<std::size_t>(n);
}

Value read_value(std::istream& in, const std::string& type) {
  const bool complex = type.rfind("complex", 0) == 0, logical = type.rfind("bool", 0) == 0;
  if (type == "sq_string" || type == "string") {
    const std::size_t rows = count(in, "elements");
    std::vector<std::string> lines;
    std::size_t width = 0;
    for (std::size_t i = 0; i < rows; ++i) {
      const std::size_t n = count(in, "length");
      std::string row(n, ' ');
      in.read(row.data(), static_cast<std::streamsize>(n));
      in.ignore(1);
      lines.push_back(row);
      width = std::max(width, n);
    }
    Matrix m(rows, rows == 0 ? 0 : width);
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j < width; ++j)
        m.re()[i + j * rows] = static_cast<unsigned char>(j < lines[i].size() ? lines[i][j] : ' ');
    m.set_text(true);
    return Value(std::move(m));
  }
  std::size_t rows = 1, cols = 1;
  if (type.find("matrix") != std::string::npos) {
    rows = count(in, "rows");
    cols = count(in, "columns");
  } else if (type != "scalar" && type != "complex scalar" && type != "bool") {
    fail("load: cannot read a value of type '" + type + "'");
  }
  Matrix m(rows, cols, complex);
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = 0; j < cols; ++j) {
      std::string t;
      if (!(in >> t)) fail("load: the file ends inside a value");
      const cplx z = parse_element(t);
      m.re()[i + j * rows] = z.real();
      if (complex) m.im()[i + j * rows] = z.imag();
    }
  return logical ? Value::logical(std::move(m)) : Value(std::move(m));
}

// A variable name from a file name, as Octave makes one for plain numbers.
std::string name_of_file(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  if (stem.empty() || std::isdigit(static_cast<unsigned char>(stem[0]))) stem = "X" + stem;
  return stem;
}

}  // namespace

void save_variables(Interpreter& in, const std::vector<Value>& args) {
  bool ascii = false;
  std::string path;
  std::vector<std::string> patterns;
  for (const Value& a : args) {
    if (!a.is_char()) fail("save: the arguments must be text");
    const std::string t = text_of(a.matrix());
    if (t == "-ascii") {
      ascii = true;
    } else if (t == "-text") {
      ascii = false;
    } else if (!t.empty() && t[0] == '-') {
      fail("save: unrecognized option '" + t + "'");
    } else if (path.empty()) {
      path = t;
    } else {
      patterns.push_back(t);
    }
  }
  if (path.empty()) path = "matlab.mat";
  // In the order named, as Octave writes them; all of them, sorted, when none is named.
  std::vector<std::string> order;
  const std::vector<std::string> all = in.variable_names();
  if (patterns.empty()) order = all;
  for (const std::string& p : patterns) {
    bool any = false;
    for (const std::string& name : all)
      if (glob_match(p, name)) {
        any = true;
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
      }
    if (!any && p.find_first_of("*?") == std::string::npos)
      fail("save: no such variable '" + p + "'");
  }
  std::string body;
  for (const std::string& name : order)
    body += ascii ? ascii_form(name, *in.value(name)) : text_form(name, *in.value(name));
  if (!ascii) {
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y UTC", std::gmtime(&now));
    body = std::string("# Created by psens, ") + date + "\n" + body;
  }
  try {
    host::check_file_name(path, "save");
    host::OutputFile file(path);
    file.write(body.data(), body.size());
    file.commit();
  } catch (const host::Error& e) {
    fail("save: " + e.message);
  }
}

std::vector<Value> load_variables(Interpreter& in, int nargout, const std::vector<Value>& args) {
  if (args.empty()) fail("Invalid call to load");
  std::string path;
  std::vector<std::string> names;
  for (const Value& a : args) {
    if (!a.is_char()) fail("load: the arguments must be text");
    const std::string t = text_of(a.matrix());
    if (t == "-ascii" || t == "-text" || t == "-force") continue;
    if (path.empty())
      path = t;
    else
      names.push_back(t);
  }
  host::check_file_name(path, "load");
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("load: unable to find file " + path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string content = text.str();
  std::vector<std::pair<std::string, Value>> loaded;
  if (content.rfind("# ", 0) == 0 || content.find("\n# name: ") != std::string::npos) {
    std::istringstream s(content);
    std::string line;
    while (std::getline(s, line)) {
      if (line.rfind("# name: ", 0) != 0) continue;
      const std::string name = line.substr(8);
      const std::string type = header_value(s, "type");
      loaded.emplace_back(name, read_value(s, type));
    }
  } else {
    std::istringstream s(content);
    std::string line;
    std::vector<std::vector<double>> rows;
    while (std::getline(s, line)) {
      const auto hash = line.find_first_of("%#");
      if (hash != std::string::npos) line.erase(hash);
      for (char& c : line)
        if (c == ',' || c == '\t' || c == '\r') c = ' ';
      std::istringstream fields(line);
      std::vector<double> row;
      std::string t;
      while (fields >> t) row.push_back(parse_number(t));
      if (row.empty()) continue;
      if (!rows.empty() && row.size() != rows[0].size())
        fail("load: " + path + ": the rows have different numbers of columns");
      rows.push_back(std::move(row));
    }
    Matrix m(rows.size(), rows.empty() ? 0 : rows[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = 0; j < rows[i].size(); ++j) m.re()[i + j * rows.size()] = rows[i][j];
    if (nargout > 0) return {Value(std::move(m))};
    loaded.emplace_back(name_of_file(path), Value(std::move(m)));
  }
  if (!names.empty())
    std::erase_if(loaded, [&](const auto& p) {
      return std::none_of(names.begin(), names.end(),
                          [&](const std::string& n) { return glob_match(n, p.first); });
    });
  if (nargout > 0) {
    host::StructArray st;
    for (auto& [name, value] : loaded) st.at(0, st.add_field(name)) = std::move(value);
    return {Value(std::move(st))};
  }
  for (auto& [name, value] : loaded) in.set_variable(name, std::move(value));
  return {};
}

}  // namespace psens::cli
