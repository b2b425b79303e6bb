// A built-in as the file that defines it declares it: the name it is called by, its function and
// the text `help NAME` shows. Each file of built-ins keeps one table of these beside its
// functions and registers the table whole.
#pragma once

#include <span>

#include "host/core/host.hpp"

namespace psens::host {

struct BuiltinEntry {
  const char* name;
  Builtin fn;
  const char* help;
};

// Adds every entry of `table` to the host's function table, in `group` of the help index.
inline void add_builtins(Host& host, Group group, std::span<const BuiltinEntry> table) {
  for (const BuiltinEntry& e : table) host.add_builtin(e.name, e.fn, group, e.help);
}

}  // namespace psens::host
