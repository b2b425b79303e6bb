// Writes NAME.m beside each Octave MEX file, holding the plug-in's own help text as its comment
// block: Octave's `help NAME` shows that block, while a call of NAME still runs NAME.mex. The
// texts are read from the plug-ins through the host, so they have one source.
//
// Run as: psens_octave_help PLUGIN_DIR OUT_DIR NAME...
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/core/host.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: psens_octave_help PLUGIN_DIR OUT_DIR NAME...\n";
    return 2;
  }
  try {
    psens::host::Host host({argv[1]});
    const auto all = host.functions();
    for (int k = 3; k < argc; ++k) {
      const std::string name = argv[k];
      auto it = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f.name == name; });
      if (it == all.end() || it->help.empty()) {
        std::cerr << "psens_octave_help: " << name << " has no help text in " << argv[1] << "\n";
        return 1;
      }
      const std::string path = std::string(argv[2]) + "/" + name + ".m";
      std::ofstream out(path);
      std::istringstream lines(it->help);
      for (std::string line; std::getline(lines, line);)
        out << (line.empty() ? "%" : "% " + line) << "\n";
      if (!out) {
        std::cerr << "psens_octave_help: cannot write " << path << "\n";
        return 1;
      }
    }
  } catch (const psens::host::Error& e) {
    std::cerr << "psens_octave_help: " << e.message << "\n";
    return 1;
  }
  return 0;
}
