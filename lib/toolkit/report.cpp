// The tools' lines on standard error.
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "exit_status.h"

namespace {

const char* program_name = "";

}  // namespace

void set_program_name(const char* name) { program_name = name; }

void report(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::fprintf(stderr, "%s: ", program_name);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
}

void report(const Line& what) {
  report("%.*s", static_cast<int>(what.size), what.text);
}

int report_read_failure(int error, const StreamPosition& position) {
  report(error != 0 ? read_error_text(error) : truncated_input_text(position));
  return exit_failure;
}

int finish_output(int write_error) {
  if (write_error != 0) {
    report(write_error_text(write_error));
    return exit_failure;
  }
  return exit_success;
}
