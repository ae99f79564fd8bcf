// A command's --help, made from its option table.
#pragma once

#include <string>

#include "toolkit/option_table.h"

// In coreutils' form: a usage line, the description, the subcommands if
// any, then one line an option (its value, choices, range and default),
// --help and --version last, then the command's notes.
std::string help_text(const Command& command);
