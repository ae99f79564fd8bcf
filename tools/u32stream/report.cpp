/*
 * Reports failures on standard error under the tool's name and turns read and write results into
 * exit statuses.
 */
#include "report.h"

#include <cerrno>
#include <cstdarg>

#include "commands.h"
#include "tool_report.h"

void report(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  report_as("u32stream", format, arguments);
  va_end(arguments);
}

int report_read_failure(int error, const StreamPosition& position) {
  report_line(error != 0 ? read_error_text(error)
                         : truncated_input_text(position));
  return exit_failure;
}

int finish_output(int write_error) {
  if (write_error == 0) {
    // Cleared first so a stale errno is not reported; if only the stream's error flag is set, left
    // by an earlier write, errno can stay 0 and EIO stands in.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      write_error = errno != 0 ? errno : EIO;
    }
  }
  if (write_error != 0) {
    report_line(write_error_text(write_error));
    return exit_failure;
  }
  return exit_success;
}
