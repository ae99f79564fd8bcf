#pragma once

#include <cstdio>

#include "messages.h"
#include "stream_position.h"

// u32stream's lines on standard error, "u32stream: <what happened>".
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);
void report(const Line& what);

// A failed stream read: short input or a read error. Returns exit_failure.
int report_read_failure(int error, const StreamPosition& position);

// Reports a failed write of standard output (an errno value, 0 for none).
// Returns the exit status to end with.
int finish_output(int write_error);
