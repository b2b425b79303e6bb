// The built-in functions that the command line brings to the host's function table (the shape of
// any value, logicals, structs and cells: lang_builtins.hpp), zeros, ones, linspace, complex, real,
// imag, abs, sprintf and the constants pi, Inf, NaN, eps, i, j. They are ordinary built-ins,
// callable by name from the command line and from plug-ins alike.
#pragma once

#include "host/core/host.hpp"

namespace psens::cli {

void add_cli_builtins(host::Host& host);

}  // namespace psens::cli
