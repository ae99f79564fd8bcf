#pragma once

#include <cstdarg>

// One line on standard error, "<program>: <what happened>": how every tool
// reports a failure or a usage error.
[[gnu::format(printf, 2, 0)]] void report_as(const char* program,
                                             const char* format,
                                             std::va_list arguments);
