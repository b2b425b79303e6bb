// `help` and `help NAME`: the texts of the system's plug-ins and of the command line's own
// commands live in one {name, group, text} table here; built-ins and graphics functions carry
// theirs in the host's function table.
#pragma once

#include <optional>
#include <string>

#include "host/core/host.hpp"

namespace psens::cli {

struct HelpEntry {
  const char* name;
  host::Group group;
  const char* text;
};

// The plug-ins of the system and the commands of the command line.
const HelpEntry* help_entries(std::size_t& count);

// The text `help NAME` shows, or nothing when NAME is unknown.
std::optional<std::string> help_text(host::Host& host, const std::string& name);
// The grouped list `help` shows.
std::string help_index(host::Host& host);

}  // namespace psens::cli
