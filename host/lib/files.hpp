// Files opened by number with fopen, for the command line's fprintf(fid, ...).
#pragma once

#include <cstdio>

#include "host/core/host.hpp"

namespace psens::host::lib {

// The file fopen gave this number, or null when none is open under it.
std::FILE* open_file(Host& host, double fid);

}  // namespace psens::host::lib
