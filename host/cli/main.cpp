// psens: the command line of the toolbox.
#include "host/cli/program.hpp"

int main(int argc, char** argv) { return psens::cli::run_program(argc, argv); }
