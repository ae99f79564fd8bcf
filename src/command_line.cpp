// range-estimate's command line: --help, --version and refused arguments.
#include "command_line.h"

#include "driver.h"
#include "messages.h"
#include "platform.h"

namespace {

// Matches whole arguments exactly, so "--help=x" or "--Help" is not an option and is refused as a
// bad argument.
bool is_option(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version";
}

}  // namespace

// The views in the result point into argv, so it must not outlive those strings; answer() also
// relies on their terminating null.
CommandLine read_command_line(int argc, const char* const* argv) {
  // This also covers an argc of 0, so argv[1] is read only when it exists.
  if (argc < 2) {
    return {Request::estimate, {}, {}};
  }
  const std::string_view first = argv[1];
  if (!is_option(first)) {
    return {Request::bad_argument, first, {}};
  }
  if (argc > 2) {
    // Whatever the first asks for, a second argument is a mistake.
    const std::string_view second = argv[2];
    // "--help --version" gives two_options with "--version" as bad_argument and "--help" as
    // first_option, while "--help x" gives bad_argument with "x".
    return is_option(second) ? CommandLine{Request::two_options, second, first}
                             : CommandLine{Request::bad_argument, second, {}};
  }
  return {first == "--version" ? Request::version : Request::help, {}, {}};
}

int answer(const CommandLine& command, TextSink& output, TextSink& errors) {
  if (command.request == Request::bad_argument) {
    const std::string_view argument = command.bad_argument;
    // The argument comes from a null-terminated argv entry.
    const bool is_file =
        !argument.starts_with('-') &&
        estimate_platform::names_existing_file(argument.data());
    return report_error_in_pieces(
        errors,
        [argument, is_file](TextSink& sink) {
          return write_bad_argument_text(sink, argument, is_file);
        },
        exit_usage);
  }
  if (command.request == Request::two_options) {
    return report_error(errors,
                        two_options_text("range-estimate", command.first_option,
                                         command.bad_argument),
                        exit_usage);
  }
  if (command.request == Request::help) {
    return write_output(help_text(), output, errors);
  }
  // Only a version request should get here: main() sends estimate to run() instead of calling
  // answer().
  return write_output(version_line().view(), output, errors);
}

int refuse_terminal_input(TextSink& errors) {
  return report_error(errors, terminal_input_text(), exit_usage);
}
