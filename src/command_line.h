// range-estimate's command line: --help, --version and refused arguments.
#pragma once

#include <string_view>

#include "source_sink.h"

// What range-estimate is asked to do. Run with no argument, it reads the
// stream; the options are only for a person at a terminal.
enum class Request { estimate, help, version, bad_argument, two_options };

struct CommandLine {
  Request request;
  // The first argument not taken; for two_options, the second option.
  std::string_view bad_argument;
  std::string_view first_option;  // for two_options, the one before it
};

CommandLine read_command_line(int argc, const char* const* argv);

// Answers a request other than Request::estimate: the help or the version
// on `output` (exit_success, or exit_failure when it cannot be written), or
// the usage error on `errors` (exit_usage). Returns the exit status.
int answer(const CommandLine& command, TextSink& output, TextSink& errors);

// Refuses to wait for a binary stream typed at a terminal. Returns
// exit_usage.
int refuse_terminal_input(TextSink& errors);
