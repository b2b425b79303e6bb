#include "host/core/host.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>

#include "host/core/files.hpp"
#include "host/graphics/figure.hpp"
#include "runtime/hooks.hpp"

namespace psens::host {

namespace {

// Plain thread-local values: the initial-exec model would put them in the static TLS block, which
// has no room for them when an interpreter loads the host library later (the Python module).
thread_local Host* g_active = nullptr;

// Every argument and result of every call by name is an mxArray box; a small free list per thread
// keeps making and destroying them off the allocator. The sanitizer build keeps none, so that a
// use after destruction is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFreeBoxes = 0;
#else
constexpr int kFreeBoxes = 256;
#endif
thread_local mxArray* g_free_boxes[kFreeBoxes > 0 ? kFreeBoxes : 1];
thread_local int g_free_box_count = 0;

mxArray* new_box(Matrix&& value) {
  if (g_free_box_count > 0) {
    mxArray* a = g_free_boxes[--g_free_box_count];
    a->value = std::move(value);
    return a;
  }
  try {
    return new mxArray{std::move(value)};
  } catch (const std::bad_alloc&) {
    fail("Out of memory: the matrix is too large.");
  }
}
std::atomic<bool> g_interrupt{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the interrupt flag is set from a signal handler");

constexpr const char* kPluginExtension = ".so";
constexpr const char* kExpectedMexVersion = "MATLAB 5.2 native (inlined)";
constexpr int kMaxDepth = 256;
constexpr int kMaxArgs = 64;
constexpr int kInlineArgs = 16;  // what a call by name from a body passes at most

using MexFunction = void (*)(int, mxArray*[], int, const mxArray*[]);
using MexVersion = const char* (*)();
using PluginText = const char* (*)();

// A plug-in's own group and help text (psensGroup, psensHelp), when it exports them.
FunctionInfo info_of_plugin(std::string name, void* handle) {
  FunctionInfo info{std::move(name), Group::Plugin, ""};
  auto text = [&](const char* symbol) {
    auto fn = reinterpret_cast<PluginText>(dlsym(handle, symbol));
    const char* t = fn != nullptr ? fn() : nullptr;
    return std::string(t != nullptr ? t : "");
  };
  const std::string group = text("psensGroup");
  if (group == "Strain") info.group = Group::Strain;
  if (group == "Sensor") info.group = Group::Sensor;
  if (group == "Studies") info.group = Group::Studies;
  info.help = text("psensHelp");
  return info;
}

// A function name is an identifier; anything else could reach outside the plug-in directories.
bool is_identifier(std::string_view name) {
  if (name.empty() || name.size() > 63) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

[[noreturn]] void undefined(std::string_view name) {
  fail("Undefined function '" + std::string(name) + "'.");
}

// Objects made one by one into room for N left uninitialised, destroyed together. A plain array
// of Matrix would clear all of its slots on every call, which costs more than a scalar built-in.
// N is kept small for the common call: every call by name nests these frames on the stack.
template <class T, int N>
class InPlace {
 public:
  InPlace() = default;
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;
  ~InPlace() {
    for (int k = count_; k-- > 0;) data()[k].~T();
  }
  T* data() { return std::launder(reinterpret_cast<T*>(room_)); }
  T& add(Matrix&& value) {
    T* made = new (room_ + static_cast<std::size_t>(count_) * sizeof(T)) T{std::move(value)};
    ++count_;
    return *made;
  }

 private:
  alignas(T) unsigned char room_[N * sizeof(T)];
  int count_ = 0;
};

// The arrays [0, count) of one side of a call, destroyed when the call is done with them (also
// when an error unwinds it); only the slots in use are touched.
struct ArrayList {
  mxArray* at[kMaxArgs];
  int count = 0;
  ArrayList() = default;
  ArrayList(const ArrayList&) = delete;
  ArrayList& operator=(const ArrayList&) = delete;
  ~ArrayList() {
    for (int k = 0; k < count; ++k) destroy_array(at[k]);
  }
};

// The value an argument of psensCallValues describes, when it has storage to fill or is text.
Matrix stored_value_of(const psensArrayInfo& a) {
  Matrix value;
  try {
    value = Matrix(a.m, a.n, a.is_double && a.pi != nullptr);
  } catch (const std::bad_alloc&) {
    fail("Out of memory: the matrix is too large.");
  }
  const std::size_t bytes = value.numel() * sizeof(double);
  if (bytes != 0) {
    std::memcpy(value.re(), a.pr, bytes);
    if (value.is_complex()) std::memcpy(value.im(), a.pi, bytes);
  }
  value.set_text(!a.is_double);
  return value;
}

// The value an argument of psensCallValues describes; most are numbers, made in place.
inline Matrix value_of(const psensArrayInfo& a) {
  if (a.m == 1 && a.n == 1 && a.is_double)
    return a.pi != nullptr ? Matrix::scalar(cplx(*a.pr, *a.pi)) : Matrix::scalar(*a.pr);
  return stored_value_of(a);
}

psensArrayInfo info_of(const Matrix& v) {
  return {v.rows(), v.cols(), v.re(), v.im(), v.is_text() ? 0 : 1};
}

// strcmp(name, known.c_str()) == 0, inline: a call by name makes this check every time, and
// a name is short. It stops at the first difference, so it never reads past the end of name.
bool same_name(const std::string& known, const char* name) {
  std::size_t k = 0;
  for (; k < known.size(); ++k)
    if (name[k] != known[k]) return false;
  return name[k] == '\0';
}

// Frees the output arrays a call made when the call does not complete.
struct OutputGuard {
  mxArray** plhs;
  int slots;
  bool done = false;
  ~OutputGuard() {
    if (done) return;
    for (int k = 0; k < slots; ++k) {
      destroy_array(plhs[k]);
      plhs[k] = nullptr;
    }
  }
};

}  // namespace

void fail(std::string message) { throw Error{std::move(message)}; }

void check_interrupt() {
  if (g_interrupt.load(std::memory_order_relaxed) && g_interrupt.exchange(false))
    fail("Interrupted.");
}

void set_memory_ceiling(std::size_t bytes) noexcept { set_allocation_ceiling(bytes); }

void request_interrupt() noexcept { g_interrupt.store(true); }
void clear_interrupt() noexcept { g_interrupt.store(false); }

void destroy_array(mxArray* a) noexcept {
  if (a == nullptr) return;
  if (g_free_box_count < kFreeBoxes) {
    a->value = Matrix();  // frees the elements now; the box waits for the next array
    g_free_boxes[g_free_box_count++] = a;
  } else {
    delete a;
  }
}

void ArrayDeleter::operator()(mxArray* a) const { destroy_array(a); }

OwnedArray make_array(Matrix value) { return OwnedArray(new_box(std::move(value))); }

mxArray* make_double_array(std::size_t m, std::size_t n, const double* pr, const double* pi) {
  if (m == 1 && n == 1)  // most arguments and results: no storage to fill
    return new_box(pi != nullptr ? Matrix::scalar(cplx(*pr, *pi)) : Matrix::scalar(*pr));
  Matrix value;
  try {
    value = Matrix::uninitialized(m, n, pi != nullptr);  // written whole below
  } catch (const std::bad_alloc&) {
    fail("Out of memory: the matrix is too large.");
  }
  const std::size_t bytes = value.numel() * sizeof(double);
  if (bytes != 0) {
    std::memcpy(value.re(), pr, bytes);
    if (pi != nullptr) std::memcpy(value.im(), pi, bytes);
  }
  return new_box(std::move(value));
}

struct Host::Plugin {
  void* handle = nullptr;
  MexFunction entry = nullptr;
  std::string path;
  ~Plugin() {
    if (handle != nullptr) dlclose(handle);
  }
};

struct Host::Function {
  FunctionInfo info;
  Builtin builtin = nullptr;
  ValueBuiltin value_builtin = nullptr;
  std::unique_ptr<Plugin> plugin;
};

namespace {
std::vector<void (*)(Host&)>& rooms() {
  static std::vector<void (*)(Host&)> all;
  return all;
}
}  // namespace

BuiltinRoom::BuiltinRoom(void (*add)(Host&)) { rooms().push_back(add); }

Host::Host(std::vector<std::string> plugin_dirs)
    : plugin_dirs_(std::move(plugin_dirs)), figure_(std::make_unique<graphics::Figure>()) {
  // Long operations of the runtime (a big matrix product) stop at a Ctrl-C too.
  set_interrupt_poll(check_interrupt);
  add_math_builtins(*this);
  add_graphics_builtins(*this);
  for (auto add : rooms()) add(*this);
}

Host::~Host() = default;

std::vector<std::string> Host::default_plugin_dirs() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const auto dir = exe.parent_path();
  std::vector<std::string> dirs;
  for (const auto& candidate : {dir / "plugins", dir.parent_path() / "lib" / "psens" / "plugins"})
    if (std::filesystem::is_directory(candidate, ec)) dirs.push_back(candidate.string());
  return dirs;
}

void Host::add_plugin_dir(std::string dir) {
  check_file_name(dir, "addpath");
  if (std::find(plugin_dirs_.begin(), plugin_dirs_.end(), dir) == plugin_dirs_.end())
    plugin_dirs_.insert(plugin_dirs_.begin(), std::move(dir));
}

void Host::add_builtin(std::string name, Builtin fn, Group group, std::string help) {
  auto f = std::make_unique<Function>();
  f->info = {name, group, std::move(help)};
  f->builtin = fn;
  table_[std::move(name)] = std::move(f);
  sites_.fill(Site{});
  by_address_.clear();
}

void Host::add_builtin(std::string name, ValueBuiltin fn, Group group, std::string help) {
  auto f = std::make_unique<Function>();
  f->info = {name, group, std::move(help)};
  f->value_builtin = fn;
  table_[std::move(name)] = std::move(f);
  sites_.fill(Site{});
  by_address_.clear();
}

Host::Function* Host::find(std::string_view name) {
  if (auto it = table_.find(name); it != table_.end()) return it->second.get();
  return load_plugin(name);
}

Host::Function* Host::load_plugin(std::string_view name) {
  if (!is_identifier(name)) return nullptr;
  for (const auto& dir : plugin_dirs_) {
    const std::string path = dir + "/" + std::string(name) + kPluginExtension;
    if (access(path.c_str(), R_OK) != 0) continue;
    auto plugin = std::make_unique<Plugin>();
    plugin->path = path;
    plugin->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->handle == nullptr) {
      const char* why = dlerror();
      fail(std::string(name) + ": cannot load plug-in " + path + ": " + (why ? why : "unknown"));
    }
    auto version = reinterpret_cast<MexVersion>(dlsym(plugin->handle, "mexVersion"));
    const char* says = version != nullptr ? version() : nullptr;
    if (says == nullptr || std::strcmp(says, kExpectedMexVersion) != 0)
      fail(std::string(name) + ": " + path + " is not a plug-in of this host (mexVersion " +
           (says ? "\"" + std::string(says) + "\"" : std::string("missing")) + ").");
    plugin->entry = reinterpret_cast<MexFunction>(dlsym(plugin->handle, "mexFunction"));
    if (plugin->entry == nullptr) fail(std::string(name) + ": " + path + " has no mexFunction.");
    auto f = std::make_unique<Function>();
    f->info = info_of_plugin(std::string(name), plugin->handle);
    f->plugin = std::move(plugin);
    Function* raw = f.get();
    table_[std::string(name)] = std::move(f);
    return raw;
  }
  return nullptr;
}

bool Host::is_function(std::string_view name) {
  if (table_.find(name) != table_.end()) return true;
  if (!is_identifier(name)) return false;
  for (const auto& dir : plugin_dirs_)
    if (access((dir + "/" + std::string(name) + kPluginExtension).c_str(), R_OK) == 0) return true;
  return false;
}

std::vector<FunctionInfo> Host::functions() {
  std::vector<FunctionInfo> all;
  for (const auto& [name, f] : table_)
    if (f->builtin != nullptr || f->value_builtin != nullptr) all.push_back(f->info);
  for (const auto& dir : plugin_dirs_) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      const auto p = e.path();
      if (p.extension() != kPluginExtension) continue;
      const std::string name = p.stem().string();
      if (!is_identifier(name)) continue;
      if (std::any_of(all.begin(), all.end(), [&](const auto& i) { return i.name == name; }))
        continue;
      // Loaded to read its group and help; one that does not load is listed by name alone.
      try {
        if (const Function* f = find(name)) all.push_back(f->info);
      } catch (const Error&) {
        all.push_back({name, Group::Plugin, ""});
      }
    }
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return all;
}

void Host::count(const Function& f, int line) { counts_[f.info.name].push_back(line); }

int Host::call_count(std::string_view name) const {
  auto it = counts_.find(std::string(name));
  return it == counts_.end() ? 0 : static_cast<int>(it->second.size());
}

const std::vector<int>& Host::call_lines(std::string_view name) const {
  static const std::vector<int> none;
  auto it = counts_.find(std::string(name));
  return it == counts_.end() ? none : it->second;
}

// What every call of a function goes through before it runs: sane counts, the depth limit and a
// pending interrupt, in that order; the frame then holds one level of depth and makes this host
// the active one until the function is done.
struct Host::Frame {
  Host& host;
  Host* previous;
  Frame(Host& h, const Function& f, int nlhs, int nrhs) : host(h), previous(g_active) {
    if (nlhs < 0 || nrhs < 0 || nlhs > kMaxArgs || nrhs > kMaxArgs)
      fail(f.info.name + ": too many arguments for a call.");
    if (h.depth_ >= kMaxDepth) fail("Maximum call depth exceeded in " + f.info.name + ".");
    check_interrupt();
    ++h.depth_;
    g_active = &h;
  }
  ~Frame() {
    g_active = previous;
    --host.depth_;
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
};

void Host::invoke(Function& f, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
  Frame frame(*this, f, nlhs, nrhs);
  const int slots = nlhs > 0 ? nlhs : 1;
  for (int k = 0; k < slots; ++k) plhs[k] = nullptr;
  OutputGuard guard{plhs, slots};
  if (f.plugin) {
    f.plugin->entry(nlhs, plhs, nrhs, const_cast<const mxArray**>(prhs));
  } else if (f.builtin != nullptr) {
    const Matrix* in[kMaxArgs];
    for (int k = 0; k < nrhs; ++k) in[k] = &prhs[k]->value;
    // Only a call wider than a body makes pays for a heap array.
    InPlace<Matrix, kInlineArgs> inline_out;
    std::vector<Matrix> wide_out;
    Matrix* out = inline_out.data();
    if (slots <= kInlineArgs) {
      for (int k = 0; k < slots; ++k) inline_out.add(Matrix());
    } else {
      wide_out.resize(static_cast<std::size_t>(slots));
      out = wide_out.data();
    }
    f.builtin(*this, nlhs, out, nrhs, in);
    for (int k = 0; k < slots; ++k) plhs[k] = make_array(std::move(out[k])).release();
  } else {
    // A plug-in reaches a built-in over language values with numbers, and takes numbers back.
    std::vector<Value> in_values;
    std::vector<const Value*> in;
    in_values.reserve(static_cast<std::size_t>(nrhs));
    for (int k = 0; k < nrhs; ++k) in_values.emplace_back(prhs[k]->value);
    for (const Value& v : in_values) in.push_back(&v);
    std::vector<Value> out(static_cast<std::size_t>(slots));
    f.value_builtin(*this, nlhs, out.data(), nrhs, in.data());
    for (int k = 0; k < slots; ++k)
      plhs[k] = make_array(Matrix(out[static_cast<std::size_t>(k)].numbers(f.info.name.c_str())))
                    .release();
  }
  guard.done = true;
}

Host::Site& Host::site_of(const char* name) {
  const auto address = reinterpret_cast<std::uintptr_t>(name);
  return sites_[(address ^ (address >> 8) ^ (address >> 16)) % kSites];
}

Host::Function& Host::resolve(const char* name) {
  if (name == nullptr) fail("mexCallMATLAB: no function name.");
  // The comparisons guard against a caller that reuses its buffer for another name.
  Site& site = site_of(name);
  if (site.name == name && same_name(site.function->info.name, name)) return *site.function;
  Function* f = nullptr;
  if (auto it = by_address_.find(name);
      it != by_address_.end() && same_name(it->second->info.name, name)) {
    f = it->second;
  } else {
    f = find(name);
    if (f == nullptr) undefined(name);
    by_address_[name] = f;
  }
  site = {name, f};
  return *f;
}

void Host::call_mex(const char* name, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                    int line) {
  Function& f = resolve(name);
  if (counting_) count(f, line);
  invoke(f, nlhs, plhs, nrhs, prhs);
}

void Host::call_values(const char* name, int nlhs, int nrhs, const psensArrayInfo prhs[], int line,
                       psensTakeResult take, void* context) {
  Function& f = resolve(name);
  if (counting_) count(f, line);
  if (nrhs < 0 || nrhs > kMaxArgs || nlhs < 0 || nlhs > kMaxArgs)
    fail(f.info.name + ": too many arguments for a call.");
  const int slots = nlhs > 0 ? nlhs : 1;
  if (f.builtin != nullptr && nrhs <= kInlineArgs && slots <= kInlineArgs) {
    // A built-in reads the values themselves and leaves its results in values, handed over as
    // they are once it is done (as invoke would box them).
    InPlace<Matrix, kInlineArgs> out;
    {
      Frame frame(*this, f, nlhs, nrhs);
      InPlace<Matrix, kInlineArgs> in_values;
      const Matrix* in[kInlineArgs];
      for (int k = 0; k < nrhs; ++k) in[k] = &in_values.add(value_of(prhs[k]));
      for (int k = 0; k < slots; ++k) out.add(Matrix());
      f.builtin(*this, nlhs, out.data(), nrhs, in);
    }
    for (int k = 0; k < slots; ++k) {
      const psensArrayInfo r = info_of(out.data()[k]);
      take(context, k, &r);
    }
    return;
  }
  // A plug-in takes its arguments as arrays. It only reads them and they end with the call, so
  // they are boxes of this call's own, never on the free list (a wider call takes boxes from it).
  ArrayList results;
  if (nrhs <= kInlineArgs) {
    InPlace<mxArray, kInlineArgs> args;
    mxArray* boxes[kInlineArgs];
    for (int k = 0; k < nrhs; ++k) boxes[k] = &args.add(value_of(prhs[k]));
    invoke(f, nlhs, results.at, nrhs, boxes);
  } else {
    ArrayList args;
    for (int k = 0; k < nrhs; ++k) {
      args.at[k] = new_box(value_of(prhs[k]));
      args.count = k + 1;
    }
    invoke(f, nlhs, results.at, nrhs, args.at);
  }
  results.count = slots;
  for (int k = 0; k < slots; ++k) {
    if (results.at[k] == nullptr) {
      take(context, k, nullptr);
    } else {
      const psensArrayInfo r = info_of(results.at[k]->value);
      take(context, k, &r);
    }
  }
}

Host::Function& Host::function_of(std::string_view name) {
  // A caller from C++ often passes the same characters again too; only the small table keeps
  // their address (any number of callers' buffers would pile up in the map).
  Site& site = site_of(name.data());
  if (site.function != nullptr && site.name == name.data() && site.function->info.name == name)
    return *site.function;
  Function* f = find(name);
  if (f == nullptr) undefined(name);
  site = {name.data(), f};
  return *f;
}

void Host::call(std::string_view name, int nlhs, Value out[], int nrhs, const Value* const in[],
                int line) {
  Function& f = function_of(name);
  if (f.value_builtin == nullptr) {
    if (nrhs < 0 || nrhs > kMaxArgs || nlhs < 0 || nlhs > kMaxArgs)
      fail(std::string(name) + ": too many arguments for a call.");
    const Matrix* numbers[kMaxArgs];
    for (int k = 0; k < nrhs; ++k) numbers[k] = &in[k]->numbers(f.info.name.c_str());
    const int slots = nlhs > 0 ? nlhs : 1;
    std::vector<Matrix> results(static_cast<std::size_t>(slots));
    call(name, nlhs, results.data(), nrhs, numbers, line);
    for (int k = 0; k < slots; ++k) out[k] = Value(std::move(results[static_cast<std::size_t>(k)]));
    return;
  }
  if (nrhs < 0 || nrhs > kMaxArgs || nlhs < 0 || nlhs > kMaxArgs)
    fail(std::string(name) + ": too many arguments for a call.");
  if (counting_) count(f, line);
  check_interrupt();
  Scope scope(*this);
  const int slots = nlhs > 0 ? nlhs : 1;
  for (int k = 0; k < slots; ++k) out[k] = Value();
  f.value_builtin(*this, nlhs, out, nrhs, in);
}

void Host::call(std::string_view name, int nlhs, Matrix out[], int nrhs, const Matrix* const in[],
                int line) {
  Function* f = &function_of(name);
  if (nrhs < 0 || nrhs > kMaxArgs || nlhs < 0 || nlhs > kMaxArgs)
    fail(std::string(name) + ": too many arguments for a call.");
  if (counting_) count(*f, line);
  const int slots = nlhs > 0 ? nlhs : 1;
  if (f->builtin != nullptr) {
    check_interrupt();
    Scope scope(*this);
    for (int k = 0; k < slots; ++k) out[k] = Matrix();
    f->builtin(*this, nlhs, out, nrhs, in);
    return;
  }
  ArrayList results;
  if (nrhs <= kInlineArgs) {
    InPlace<mxArray, kInlineArgs> args;  // read by the plug-in only, and done with when it returns
    mxArray* boxes[kInlineArgs];
    for (int k = 0; k < nrhs; ++k) boxes[k] = &args.add(Matrix(*in[k]));
    invoke(*f, nlhs, results.at, nrhs, boxes);
  } else {
    ArrayList args;
    for (int k = 0; k < nrhs; ++k) {
      args.at[k] = make_array(*in[k]).release();
      args.count = k + 1;
    }
    invoke(*f, nlhs, results.at, nrhs, args.at);
  }
  results.count = slots;
  for (int k = 0; k < slots; ++k)
    out[k] = results.at[k] ? std::move(results.at[k]->value) : Matrix();
}

std::vector<Matrix> Host::call(std::string_view name, int nlhs, const std::vector<Matrix>& in) {
  std::vector<const Matrix*> ptrs;
  for (const auto& m : in) ptrs.push_back(&m);
  std::vector<Matrix> out(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1));
  call(name, nlhs, out.data(), static_cast<int>(in.size()), ptrs.data());
  return out;
}

Host::Scope::Scope(Host& h) : previous_(g_active) { g_active = &h; }
Host::Scope::~Scope() { g_active = previous_; }

Host& Host::active() {
  if (g_active == nullptr) fail("mexCallMATLAB: called outside of a host call.");
  return *g_active;
}

}  // namespace psens::host
