// save and load of the workspace's variables, in Octave's text format or as plain numbers.
#pragma once

#include <vector>

#include "host/cli/interpreter.hpp"
#include "host/core/value.hpp"

namespace psens::cli {

// save FILE, save FILE NAME..., save -ascii FILE NAME: the arguments as text.
void save_variables(Interpreter& in, const std::vector<host::Value>& args);
// load FILE (NAME...): into the workspace, or as a struct (a matrix for plain numbers) when
// an output is asked for.
std::vector<host::Value> load_variables(Interpreter& in, int nargout,
                                        const std::vector<host::Value>& args);

}  // namespace psens::cli
