// The Python module's native part: one host per process (with the command line's built-ins and
// one interpreter for statements), numpy arrays converted to and from the host's values, and
// the current figure handed out as a snapshot. The Python package (psens/__init__.py) builds the
// public names on top of it.
#include <dlfcn.h>
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/builtins.hpp"
#include "host/cli/help.hpp"
#include "host/cli/interpreter.hpp"
#include "host/cli/parser.hpp"
#include "host/core/host.hpp"
#include "host/graphics/figure.hpp"
#include "host/graphics/render.hpp"

namespace py = pybind11;

namespace psens::python {
namespace {

// Set by the package when it loads: the Python exception that carries a host's message.
PyObject* g_error = nullptr;

[[noreturn]] void raise_error(const std::string& message) {
  PyErr_SetString(g_error, message.c_str());
  throw py::error_already_set();
}

// Python loads extensions with their libraries kept private, but a plug-in looks up the MEX
// services in the process's global scope: the host library is made global once.
void share_host_symbols() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&host::fail), &info) == 0 || info.dli_fname == nullptr) return;
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
}

struct State {
  host::Host host;
  std::ostringstream out, err;
  cli::Interpreter interp{host, out, err};

  explicit State(std::vector<std::string> dirs) : host(std::move(dirs)) {
    cli::add_cli_builtins(host);
  }
};

std::unique_ptr<State> g_state;

State& state() {
  if (!g_state) raise_error("psens: the host has not been started.");
  return *g_state;
}

// ---- values in --------------------------------------------------------------------------------

std::string describe(py::handle obj) { return py::str(py::type::of(obj).attr("__name__")); }

[[noreturn]] void type_error(const std::string& message) { throw py::type_error(message); }

Matrix from_array(const py::array& a, const std::string& where) {
  if (a.ndim() > 2)
    type_error(where + " has " + std::to_string(a.ndim()) +
               " dimensions; psens takes scalars, vectors and matrices.");
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b' && kind != 'c')
    type_error(where + " must be numeric, not an array of dtype " +
               std::string(py::str(a.dtype())) + ".");
  // A vector is a row, as a MATLAB-style host writes [1 2 3].
  const std::size_t m = a.ndim() == 2 ? static_cast<std::size_t>(a.shape(0)) : 1;
  const std::size_t n = a.ndim() == 0   ? 1
                        : a.ndim() == 1 ? static_cast<std::size_t>(a.shape(0))
                                        : static_cast<std::size_t>(a.shape(1));
  if (kind == 'c') {
    // The host keeps the parts apart, so a complex array is always split once.
    auto c = py::array_t<cplx, py::array::f_style | py::array::forcecast>::ensure(a);
    Matrix v = Matrix::uninitialized(m, n, true);
    const cplx* p = c.data();
    for (std::size_t k = 0; k < m * n; ++k) {
      v.re()[k] = p[k].real();
      v.im()[k] = p[k].imag();
    }
    return v;
  }
  // Column-major float64 (what numpy gives with order='F') is read as it lies.
  auto d = py::array_t<double, py::array::f_style | py::array::forcecast>::ensure(a);
  Matrix v = Matrix::uninitialized(m, n, false);
  if (m * n > 0) std::memcpy(v.re(), d.data(), m * n * sizeof(double));
  return v;
}

Matrix to_matrix(py::handle obj, const std::string& where) {
  if (py::isinstance<py::str>(obj)) return Matrix::text(obj.cast<std::string>());
  if (PyFloat_Check(obj.ptr())) return Matrix::scalar(PyFloat_AsDouble(obj.ptr()));
  if (PyComplex_Check(obj.ptr()))
    return Matrix::scalar(
        cplx(PyComplex_RealAsDouble(obj.ptr()), PyComplex_ImagAsDouble(obj.ptr())));
  if (PyLong_Check(obj.ptr())) {  // bool is an int too
    const double v = PyLong_AsDouble(obj.ptr());
    if (v == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      type_error(where + " is an integer too large for a double.");
    }
    return Matrix::scalar(v);
  }
  if (py::isinstance<py::array>(obj))
    return from_array(py::reinterpret_borrow<py::array>(obj), where);
  if (py::isinstance<py::list>(obj) || py::isinstance<py::tuple>(obj)) {
    py::object a;
    try {
      a = py::module_::import("numpy").attr("array")(obj);
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_ValueError)) throw;
      type_error(where + " is not a rectangular list of numbers.");
    }
    return from_array(a.cast<py::array>(), where);
  }
  type_error(where + " must be a number, a numeric array or a string, not " + describe(obj) + ".");
}

std::vector<Matrix> to_matrices(const std::string& fn, const py::args& args) {
  std::vector<Matrix> in;
  in.reserve(args.size());
  for (std::size_t k = 0; k < args.size(); ++k)
    in.push_back(to_matrix(args[k], fn + ": argument " + std::to_string(k + 1)));
  return in;
}

// ---- values out -------------------------------------------------------------------------------

// A 1-by-1 value becomes a Python number, text a str, anything else a 2-D array. A real
// array shares the value's storage (column-major strides); a complex one is interleaved once.
py::object to_python(Matrix v) {
  if (v.is_text()) return py::str(v.to_string());
  const auto m = static_cast<py::ssize_t>(v.rows()), n = static_cast<py::ssize_t>(v.cols());
  if (v.is_scalar()) {
    if (v.is_complex()) return py::cast(v.at(0));
    return py::float_(v.real(0));
  }
  if (v.is_complex()) {
    py::array_t<cplx, py::array::f_style> a({m, n});
    cplx* p = a.mutable_data();
    for (std::size_t k = 0; k < v.numel(); ++k) p[k] = v.at(k);
    return a;
  }
  auto* held = new Matrix(std::move(v));
  py::capsule owner(held, [](void* p) { delete static_cast<Matrix*>(p); });
  const auto d = static_cast<py::ssize_t>(sizeof(double));
  return py::array_t<double>({m, n}, {d, d * m}, held->re(), owner);
}

// ---- figures ----------------------------------------------------------------------------------

// What a figure was when it was handed out; later drawing does not change it.
struct FigureSnapshot {
  host::graphics::Figure figure;

  std::string json() const { return host::graphics::figure_json(figure); }
  void save(const std::string& path) const {
    try {
      host::graphics::write_figure(figure, path);
    } catch (const host::Error& e) {
      raise_error(e.message);
    }
  }
  // The renderers write files; the bytes are read back from a private temporary folder.
  py::bytes rendered(const char* extension) const {
    std::error_code ec;
    std::string dir = (std::filesystem::temp_directory_path(ec) / "psens-figure-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) raise_error("psens: cannot make a temporary folder.");
    const std::string path = dir + "/figure" + extension;
    std::string bytes;
    try {
      host::graphics::write_figure(figure, path);
      std::ifstream f(path, std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      bytes = s.str();
    } catch (const host::Error& e) {
      std::filesystem::remove_all(dir, ec);
      raise_error(e.message);
    }
    std::filesystem::remove_all(dir, ec);
    return py::bytes(bytes);
  }
};

// ---- calls ------------------------------------------------------------------------------------

struct CallResult {
  std::vector<Matrix> values;
  bool drew = false;  // the call changed the figure
};

py::tuple call(const std::string& name, int nargout, const py::args& args) {
  State& s = state();
  if (nargout < 0) throw py::value_error(name + ": nargout must not be negative.");
  std::vector<Matrix> in = to_matrices(name, args);
  s.host.figure().mark_written();
  std::vector<Matrix> out;
  try {
    out = s.host.call(name, nargout, in);
  } catch (const host::Error& e) {
    raise_error(e.message);
  }
  const bool drew = s.host.figure().has_unwritten_changes();
  out.resize(static_cast<std::size_t>(nargout));
  py::list values;
  for (auto& v : out) values.append(to_python(std::move(v)));
  return py::make_tuple(values, drew);
}

// Runs statements in the module's one workspace. Hands back what the statements printed and
// the value of the last statement: an assignment's (single) variable, a variable named alone,
// or the `ans` an expression statement set; None for anything else.
py::tuple eval(const std::string& text) {
  State& s = state();
  cli::Interpreter& in = s.interp;
  s.out.str({});
  s.err.str({});
  cli::Block program;
  try {
    program = cli::parse(text, [&](const std::string& n) { return in.is_variable(n); });
  } catch (const cli::ParseError& e) {
    raise_error("parse error at line " + std::to_string(e.line) + ", column " +
                std::to_string(e.col) + ": " + e.message);
  }
  const cli::Stmt* last = program.empty() ? nullptr : program.back().get();
  std::optional<Matrix> ans_before;
  if (const Matrix* a = in.variable("ans")) ans_before = *a;
  auto printed = [&] { return py::make_tuple(s.out.str(), s.err.str()); };
  try {
    in.run(program);
  } catch (const host::Error& e) {
    // What ran before the failing statement printed its output: show it before the error.
    py::module_::import("sys").attr("stdout").attr("write")(s.out.str());
    raise_error(e.message);
  } catch (const cli::ExitRequest&) {
    raise_error("exit: ends a psens session, not Python.");
  }
  py::object value = py::none();
  if (last != nullptr && last->kind == cli::StmtKind::Assign && last->targets.size() == 1 &&
      !last->targets[0].ignore) {
    if (const Matrix* v = in.variable(last->targets[0].name)) value = to_python(*v);
  } else if (last != nullptr && last->kind == cli::StmtKind::Expr &&
             last->expr->kind == cli::ExprKind::Name && in.is_variable(last->expr->name)) {
    value = to_python(*in.variable(last->expr->name));  // a variable shown by its name
  } else if (last != nullptr && last->kind == cli::StmtKind::Expr) {
    const Matrix* a = in.variable("ans");
    if (a != nullptr && (!ans_before || !identical(*ans_before, *a))) value = to_python(*a);
  }
  return py::make_tuple(printed(), value);
}

py::list functions() {
  State& s = state();
  py::list all;
  for (const host::FunctionInfo& f : s.host.functions()) {
    std::optional<std::string> help = cli::help_text(s.host, f.name);
    all.append(py::make_tuple(f.name, help ? *help : f.help));
  }
  return all;
}

}  // namespace
}  // namespace psens::python

PYBIND11_MODULE(_psens, m) {
  using namespace psens::python;
  m.doc() = "The native part of psens: the host, its calls by name and its figure.";
  share_host_symbols();

  m.def(
      "_start",
      [](py::object error, std::vector<std::string> dirs) {
        g_error = error.release().ptr();
        g_state = std::make_unique<State>(std::move(dirs));
      },
      "Starts this process's host with the plug-in folders given (first searched first).");
  m.def("call", &call,
        "Calls NAME with nargout outputs; gives ([values], whether the figure changed).");
  m.def("eval", &eval, py::arg("text"),
        "Runs statements; gives ((printed, error output), value of the last statement).");
  m.def("functions", &functions, "Every function of the host as (name, help text).");
  m.def("plugin_dirs", [] { return state().host.plugin_dirs(); });
  m.def("current_figure", [] { return FigureSnapshot{state().host.figure()}; });

  py::class_<FigureSnapshot>(m, "FigureSnapshot")
      .def("json", &FigureSnapshot::json)
      .def("save", &FigureSnapshot::save, py::arg("path"))
      .def("png", [](const FigureSnapshot& f) { return f.rendered(".png"); })
      .def("svg", [](const FigureSnapshot& f) { return f.rendered(".svg"); });
  // Freed before the interpreter goes, while the plug-ins are still loaded.
  py::module_::import("atexit").attr("register")(py::cpp_function([] { g_state.reset(); }));
}
