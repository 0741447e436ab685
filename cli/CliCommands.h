#pragma once
// The companion's commands, one row each (the row's shape is in CommandLine.h), in the order
// usage and help show them. A new command is a row in CliCommands.cpp and its function in a
// file of its own under commands/.

#include <span>
#include <string>

#include "CommandLine.h"

std::span<const TCliCommand> CliCommands();

// What --help prints: the usage, what the program works on, every command, the formats.
std::string CliHelp();
