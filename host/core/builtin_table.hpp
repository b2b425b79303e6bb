// A built-in as the file that defines it declares it: the name it is called by, its function and
// the text `help NAME` shows. Each file of built-ins keeps one table of these beside its
// functions and registers the table whole.
#pragma once

#include <cstddef>
#include <span>

#include "host/core/host.hpp"

namespace psens::host {

template <class Fn>
struct BasicBuiltinEntry {
  const char* name;
  Fn fn;
  const char* help;
};
using BuiltinEntry = BasicBuiltinEntry<Builtin>;            // over matrices
using ValueBuiltinEntry = BasicBuiltinEntry<ValueBuiltin>;  // over the language's values

// Adds every entry of `table` to the host's function table, in `group` of the help index.
template <class Fn>
void add_builtins(Host& host, Group group, std::span<const BasicBuiltinEntry<Fn>> table) {
  for (const BasicBuiltinEntry<Fn>& e : table) host.add_builtin(e.name, e.fn, group, e.help);
}
template <class Fn, std::size_t N>
void add_builtins(Host& host, Group group, const BasicBuiltinEntry<Fn> (&table)[N]) {
  add_builtins(host, group, std::span<const BasicBuiltinEntry<Fn>>(table));
}

}  // namespace psens::host
