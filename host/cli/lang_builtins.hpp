// The built-ins over language values (logicals, classes, structs, cells, isequal, strcmp, the
// shape of any value), registered on the host's function table beside the numeric ones.
#pragma once

#include "host/core/host.hpp"

namespace psens::cli {

void add_language_builtins(host::Host& host);

}  // namespace psens::cli
