#pragma once

#include <cstdio>

#include "messages.h"
#include "stream_position.h"

// u32stream's lines on standard error, "u32stream: <what happened>".
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);

inline void report_line(const Line& what) {
  report("%.*s", static_cast<int>(what.size), what.text);
}

// A failed stream read: short input or a read error. Returns exit_failure.
int report_read_failure(int error, const StreamPosition& position);

// Checks the flush of standard output; reports a failure. Returns the exit
// status to end with.
int finish_output(int write_error);
