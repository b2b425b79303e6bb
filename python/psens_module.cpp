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
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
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

// One thread at a time uses the host. A thread waits for it with the GIL released, and a call
// runs with the GIL released, so that other Python threads (a Dask worker's event loop) go on.
std::mutex g_host_mutex;

std::unique_lock<std::mutex> lock_host() {
  py::gil_scoped_release nogil;
  return std::unique_lock<std::mutex>(g_host_mutex);
}

State& state() {
  if (!g_state) raise_error("psens: the host has not been started.");
  return *g_state;
}

// ---- values in --------------------------------------------------------------------------------

std::string describe(py::handle obj) { return py::str(py::type::of(obj).attr("__name__")); }

[[noreturn]] void type_error(const std::string& message) { throw py::type_error(message); }

// Which argument of which call a value is, told only when something is wrong with it.
struct Where {
  const std::string& fn;
  std::size_t k;
  std::string text() const { return fn + ": argument " + std::to_string(k + 1); }
};

Matrix from_array(const py::array& a, const Where& at) {
  if (a.ndim() > 2)
    type_error(at.text() + " has " + std::to_string(a.ndim()) +
               " dimensions; psens takes scalars, vectors and matrices.");
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b' && kind != 'c')
    type_error(at.text() + " must be numeric, not an array of dtype " +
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

Matrix to_matrix(py::handle obj, const Where& at) {
  PyObject* p = obj.ptr();
  if (PyFloat_Check(p)) return Matrix::scalar(PyFloat_AS_DOUBLE(p));  // also numpy.float64
  if (PyUnicode_Check(p)) return Matrix::text(obj.cast<std::string>());
  if (PyComplex_Check(p))
    return Matrix::scalar(cplx(PyComplex_RealAsDouble(p), PyComplex_ImagAsDouble(p)));
  if (PyLong_Check(p)) {  // bool is an int too
    const double v = PyLong_AsDouble(p);
    if (v == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      type_error(at.text() + " is an integer too large for a double.");
    }
    return Matrix::scalar(v);
  }
  if (py::isinstance<py::array>(obj)) return from_array(py::reinterpret_borrow<py::array>(obj), at);
  const py::module_ numpy = py::module_::import("numpy");
  if (py::isinstance(obj, numpy.attr("generic")))  // a numpy scalar of another kind
    return from_array(numpy.attr("asarray")(obj).cast<py::array>(), at);
  if (PyList_Check(p) || PyTuple_Check(p)) {
    py::object a;
    try {
      a = numpy.attr("array")(obj);
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_ValueError)) throw;
      type_error(at.text() + " is not a rectangular list of numbers.");
    }
    return from_array(a.cast<py::array>(), at);
  }
  type_error(at.text() + " must be a number, a numeric array or a string, not " + describe(obj) +
             ".");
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

// A call by name with Python values: None for no outputs (the current Figure when the call drew
// on it), the value for one, a tuple for several.
py::object call(const std::string& name, long nargout, PyObject* const* args, std::size_t nargs) {
  State& s = state();
  if (nargout < 0) throw py::value_error(name + ": nargout must not be negative.");
  std::vector<Matrix> in;
  in.reserve(nargs);
  for (std::size_t k = 0; k < nargs; ++k) in.push_back(to_matrix(args[k], Where{name, k}));
  std::vector<const Matrix*> ptrs(nargs);
  for (std::size_t k = 0; k < nargs; ++k) ptrs[k] = &in[k];
  const int nlhs = nargout > 1000 ? 1000 : static_cast<int>(nargout);  // the host refuses it
  std::vector<Matrix> out(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1));
  const auto lock = lock_host();
  std::optional<std::string> error;
  bool drew = false;
  {
    py::gil_scoped_release nogil;
    psens::host::graphics::current_figure(s.host).mark_written();
    try {
      s.host.call(name, nlhs, out.data(), static_cast<int>(nargs), ptrs.data());
    } catch (const host::Error& e) {
      error = e.message;
    }
    drew = psens::host::graphics::current_figure(s.host).has_unwritten_changes();
  }
  if (error) raise_error(*error);
  if (nlhs == 0) {
    if (!drew) return py::none();
    return py::module_::import("psens.figure")
        .attr("Figure")(FigureSnapshot{psens::host::graphics::current_figure(s.host)});
  }
  if (nlhs == 1) return to_python(std::move(out[0]));
  py::tuple values(static_cast<std::size_t>(nlhs));
  for (int k = 0; k < nlhs; ++k) values[static_cast<std::size_t>(k)] = to_python(std::move(out[k]));
  return values;
}

// The one keyword a call takes.
long nargout_of(PyObject* kwnames, PyObject* const* kwvalues, long fallback) {
  if (kwnames == nullptr) return fallback;
  long nargout = fallback;
  for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k) {
    const std::string key = py::reinterpret_borrow<py::str>(PyTuple_GET_ITEM(kwnames, k));
    if (key != "nargout") type_error("unexpected keyword argument '" + key + "'.");
    PyObject* v = kwvalues[k];
    if (!PyLong_Check(v)) type_error("nargout must be an int, not " + describe(v) + ".");
    nargout = PyLong_AsLong(v);
    if (nargout == -1 && PyErr_Occurred()) throw py::error_already_set();
  }
  return nargout;
}

// Python sees each function of the host as a built-in function of its own, with its help
// text as its docstring; the call goes straight to the host (no Python frame between).
struct Bound {
  std::string name, doc;
  long nargout;
  PyMethodDef def;
};
std::deque<Bound> g_bound;  // a PyMethodDef must stay where it is

template <typename F>
PyObject* guarded(F&& f) {
  try {
    return f().release().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const py::builtin_exception& e) {
    e.set_error();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

PyObject* call_bound(PyObject* self, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&] {
    const Bound& b = *static_cast<Bound*>(PyCapsule_GetPointer(self, nullptr));
    const auto n = static_cast<std::size_t>(PyVectorcall_NARGS(nargsf));
    return call(b.name, nargout_of(kwnames, args + n, b.nargout), args, n);
  });
}

// psens.call(name, *args, nargout=1)
PyObject* call_by_name(PyObject*, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&] {
    const auto n = static_cast<std::size_t>(PyVectorcall_NARGS(nargsf));
    if (n == 0 || !PyUnicode_Check(args[0]))
      type_error("call: the first argument must be the name of a function.");
    const std::string name = py::reinterpret_borrow<py::str>(args[0]);
    return call(name, nargout_of(kwnames, args + n, 1), args + 1, n - 1);
  });
}

py::object bind_function(py::handle module, std::string name, std::string doc, long nargout) {
  Bound& b = g_bound.emplace_back(Bound{std::move(name), std::move(doc), nargout, {}});
  b.def = {b.name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(&call_bound)),
           METH_FASTCALL | METH_KEYWORDS, b.doc.c_str()};
  const auto self = py::reinterpret_steal<py::object>(PyCapsule_New(&b, nullptr, nullptr));
  if (!self) throw py::error_already_set();
  PyObject* f = PyCFunction_NewEx(&b.def, self.ptr(), module.ptr());
  if (f == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(f);
}

// Runs statements in the module's one workspace. Hands back what the statements printed and
// the value of the last statement: an assignment's (single) variable, a variable named alone,
// or the `ans` an expression statement set; None for anything else.
py::tuple eval(const std::string& text) {
  State& s = state();
  const auto lock = lock_host();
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
  const auto lock = lock_host();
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
  static PyMethodDef call_def = {
      "call", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(&call_by_name)),
      METH_FASTCALL | METH_KEYWORDS,
      "call(name, *args, nargout=1)\n\nCalls the psens function NAME with ARGS, asking for NARGOUT "
      "results:\nNone for nargout=0 (a study's Figure when the call drew one), the result itself "
      "for\nnargout=1 and a tuple of the results otherwise."};
  m.add_object("call",
               py::reinterpret_steal<py::object>(PyCFunction_NewEx(&call_def, nullptr, m.ptr())));
  m.def(
      "bind",
      [m](std::string name, std::string doc, long nargout) {
        return bind_function(m, std::move(name), std::move(doc), nargout);
      },
      "A function of the module that calls NAME, with DOC as its docstring.");
  m.def("eval", &eval, py::arg("text"),
        "Runs statements; gives ((printed, error output), value of the last statement).");
  m.def("functions", &functions, "Every function of the host as (name, help text).");
  m.def("plugin_dirs", [] {
    const auto lock = lock_host();
    return state().host.plugin_dirs();
  });
  m.def("current_figure", [] {
    const auto lock = lock_host();
    return FigureSnapshot{psens::host::graphics::current_figure(state().host)};
  });

  py::class_<FigureSnapshot>(m, "FigureSnapshot")
      .def("json", &FigureSnapshot::json)
      .def("save", &FigureSnapshot::save, py::arg("path"))
      .def("png", [](const FigureSnapshot& f) { return f.rendered(".png"); })
      .def("svg", [](const FigureSnapshot& f) { return f.rendered(".svg"); });
  // Freed before the interpreter goes, while the plug-ins are still loaded.
  py::module_::import("atexit").attr("register")(py::cpp_function([] { g_state.reset(); }));
}
