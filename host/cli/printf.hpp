// fprintf and sprintf: a MATLAB format (%d %i %u %f %e %g %x %o %c %s %%, flags, width,
// precision; \n \t \\ escapes) applied to the elements of the arguments in order, the format
// used again while elements remain.
#pragma once

#include <string>
#include <vector>

#include "runtime/matrix.hpp"

namespace psens::cli {

std::string format_text(const std::string& format, const std::vector<Matrix>& args);

// The backslash escapes of a format (\n, \t, \\, \a, \r, \", \xHH, \ooo) turned into characters.
std::string unescape(const std::string& text);

}  // namespace psens::cli
