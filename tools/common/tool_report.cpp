/*
 * Prints one line in three stderr calls, leaving the caller's va_list spent.
 */
#include "tool_report.h"

#include <cstdio>

void report_as(const char* program, const char* format,
               std::va_list arguments) {
  std::fprintf(stderr, "%s: ", program);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
}
