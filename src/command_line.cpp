// range-estimate's command line: --help, --version and refused arguments.
#include "command_line.h"

#include "driver.h"
#include "messages.h"
#include "platform.h"

CommandLine read_command_line(int argc, const char* const* argv) {
  if (argc < 2) {
    return {Request::estimate, {}};
  }
  const std::string_view first = argv[1];
  if (argc > 2) {
    // Whatever the first asks for, a second argument is a mistake.
    const bool first_known =
        first == "--help" || first == "-h" || first == "--version";
    return {Request::bad_argument, first_known ? argv[2] : first};
  }
  if (first == "--help" || first == "-h") {
    return {Request::help, {}};
  }
  if (first == "--version") {
    return {Request::version, {}};
  }
  return {Request::bad_argument, first};
}

int answer(const CommandLine& command, TextSink& output, TextSink& errors) {
  if (command.request == Request::bad_argument) {
    const std::string_view argument = command.bad_argument;
    // The argument comes from a null-terminated argv entry.
    const bool is_file = !argument.starts_with('-') &&
                         platform::names_existing_file(argument.data());
    return report_error(errors, bad_argument_text(argument, is_file),
                        exit_usage);
  }
  if (command.request == Request::help) {
    return write_output(help_text(), output, errors);
  }
  return write_output(version_line().view(), output, errors);
}

int refuse_terminal_input(TextSink& errors) {
  return report_error(errors, terminal_input_text(), exit_usage);
}
