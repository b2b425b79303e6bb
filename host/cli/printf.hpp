// fprintf and sprintf: a MATLAB format (%d %i %u %f %e %g %x %o %c %s %%, flags, width,
// precision; \n \t \\ escapes) applied to the elements of the arguments in order, the format
// used again while elements remain.
#pragma once

#include <string>
#include <vector>

#include "runtime/matrix.hpp"

namespace psens::cli {

// `fn` names the caller in errors. A field width or precision above kMaxField is refused: a
// field that wide asks for gigabytes of output from a few characters of format.
inline constexpr std::size_t kMaxField = 100000;
std::string format_text(const std::string& format, const std::vector<Matrix>& args,
                        const std::string& fn = "fprintf");

// The backslash escapes of a format (\n, \t, \\, \a, \r, \", \xHH, \ooo) turned into characters.
std::string unescape(const std::string& text);

}  // namespace psens::cli
