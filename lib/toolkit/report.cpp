// The tools' lines on standard error.
#include "toolkit/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "standard_streams/exit_status.h"
#include "toolkit/quote_value.h"

namespace {

// Formats a message, escapes it and writes it to standard error behind the program's name. Only
// the name's pointer is kept, so its characters must stay alive as long as lines are reported.
const char* name_of_program = "";

}  // namespace

void set_program_name(const char* name) { name_of_program = name; }
const char* program_name() { return name_of_program; }

void report(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // Measuring the length uses up the first argument list, so the formatting pass needs its own
  // copy.
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string what(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) {
    (void)std::vsnprintf(what.data(), what.size() + 1, format, again);
  }
  va_end(again);
  // One write, so that the line reaches a shared terminal whole.
  const std::string line =
      std::string(name_of_program) + ": " + escape_bytes(what) + "\n";
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

void report(const FixedText& what) {
  // Passed as an argument, a percent sign in the text is not read as a format.
  report("%.*s", static_cast<int>(what.size), what.text);
}

int finish_output(int write_error) {
  if (write_error != 0) {
    report(write_error_text(write_error));
    return exit_failure;
  }
  return exit_success;
}
