// The psens program: its options (CLI11), the host it sets up, and the mode it runs.
#pragma once

#include <functional>
#include <string>

#include "host/core/host.hpp"

namespace psens::cli {

// Called when a run ends with the -o file ("" without -o) and the run's exit status; returns
// the exit status to use. This is where the current figure gets written.
using FigureOutput = std::function<int(host::Host& host, const std::string& output, int status)>;

int run_program(int argc, char** argv, const FigureOutput& figure_output = {});

}  // namespace psens::cli
