// The tools' command line on getopt_long, driven by each command's option
// table: usage errors in the project's own words with a pointer at the
// right --help, and --help, -h and --version answered here alone.
#pragma once

#include <string>

#include "problem/problem.h"
#include "toolkit/option_table.h"
#include "toolkit/parsed_options.h"

// " (see 'u32stream generate --help')": where a usage error points.
std::string help_hint(const Command& command);

// Reports "<problem> (see ... --help)" and returns exit_usage.
int usage_error(const Command& command, const Problem& problem);

// Parses argv (argv[0] the command's own name) by `command`'s table into
// `parsed`, the way coreutils' programs do: unique prefixes of long
// options, "--name=value" and "--name value", "-h", "--" and operands
// among the options; each option at most once. A command with subcommands
// stops at its first operand, the subcommand's name, and leaves in `next`
// the index of the argument after it (argc otherwise). A problem's words
// end by pointing at the right --help.
Problem parse_arguments(const Command& command, int argc, char** argv,
                        ParsedOptions& parsed, int& next);

// The whole front end of a program: parses its command line (down to its
// subcommand, if it has them), answers --help and --version on standard
// output, reports usage errors, and otherwise runs the command. Returns
// the exit status.
int run_command_line(const Command& program, int argc, char** argv);
