// Raising an error. Every failing check of the runtime and of the bodies ends here: the text goes
// to the host's mexErrMsgTxt, which never returns (in our host it throws; RAII frees the rest).
#pragma once

#include <string>

namespace psens {

[[noreturn]] void raise(const std::string& message);

// The runtime's common messages, worded as MATLAB users know them.
inline constexpr const char* kDimensionsMustAgree = "Matrix dimensions must agree.";
inline constexpr const char* kIndexExceeds = "Index exceeds matrix dimensions.";
inline constexpr const char* kOutOfMemory = "Out of memory: the matrix is too large.";

}  // namespace psens
