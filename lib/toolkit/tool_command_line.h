// The tools' command line on top of CLI11: usage errors in the project's
// own words with a pointer at the right --help, --help and --version
// wherever the synopsis shows them, their text written like any output.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The subcommand of `app` called `name`, or nullptr.
const CLI::App* find_subcommand(const CLI::App& app, std::string_view name);

// " (see '<program> --help')", or with the subcommand's name for its own
// help; the program's name is report.h's.
std::string help_hint(std::string_view subcommand = {});

// Reports "<what> (see ... --help)" and returns exit_usage.
int usage_error(std::string_view what, std::string_view subcommand = {});

// Parses argv into `app`, after giving it and each of its subcommands
// --version ("<program> X.Y.Z"); --help they have already. Returns the
// exit status when the program is done: --help or --version was answered
// on standard output (exit 1 if that write failed), or a usage error was
// reported (exit_usage). Returns nothing when the program should go on.
//
// A value written "--option=" is the empty value, refused or taken as the
// option decides, never the argument after it; two of --help, -h and
// --version are refused as one at a time.
std::optional<int> parse_command_line(CLI::App& app, int argc,
                                      const char* const* argv);

// Adds `name` to `app` as an option taking one of `choices` into `target`;
// anything else is refused with "<name>: 'x' is not one of a, b, c".
CLI::Option* add_choice_option(CLI::App& app, const std::string& name,
                               std::string& target,
                               const std::vector<std::string>& choices,
                               const std::string& description);
