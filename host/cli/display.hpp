// How the command line shows values, as Octave shows them: `x = 5`, matrices in aligned columns
// under `x =` between blank lines, complex values as `a + bi`, empty ones as `[](0x0)`, and
// columns split into chunks that fit 80 characters.
#pragma once

#include <string>

#include "host/core/value.hpp"
#include "runtime/matrix.hpp"

namespace psens::cli {

// `format short`: 5 significant digits; `format long`: 16.
enum class Format { Short, Long };

inline int precision_of(Format f) { return f == Format::Long ? 16 : 5; }

// "x = 5\n", "x =\n\n   1   2\n\n", "s = text\n", "x = [](0x0)\n".
std::string display(const std::string& name, const Matrix& value, Format format);
// What disp(value) prints: the value without its name.
std::string disp_text(const Matrix& value, Format format);

// The same for every kind of value: logicals in narrow columns, cells between braces with each
// element under its [i,j], structs with their fields, handles as their text.
std::string display(const std::string& name, const host::Value& value, Format format);
std::string disp_text(const host::Value& value, Format format);

}  // namespace psens::cli
