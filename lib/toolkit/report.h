// The tools' lines on standard error, "<program>: <what happened>".
#pragma once

#include "standard_streams/fixed_text.h"
#include "standard_streams/printf_format.h"
#include "standard_streams/shared_messages.h"

// Names the program in every line reported after it; main calls it first.
void set_program_name(const char* name);
const char* program_name();

// One line on standard error. Every byte outside printable ASCII in it (a
// control byte from an argument, a line end in a library's message) is
// shown as \xNN, the one rule of every program's messages.
[[PRINTF_FORMAT(1, 2)]] void report(const char* format, ...);
void report(const FixedText& what);

// Reports a failed write of standard output (an errno value, 0 for none).
// Returns the exit status to end with.
int finish_output(int write_error);
