// What a subcommand says when memory runs out: before it read any input,
// and the sizes in its messages.
#pragma once

#include <cstdint>
#include <new>

#include "standard_streams/exit_status.h"
#include "toolkit/report.h"

// Bytes in MiB, rounded up, for a message saying what could not be had.
inline unsigned long long mib_rounded_up(std::uint64_t bytes) {
  return (bytes + (std::uint64_t{1} << 20) - 1) >> 20;
}

// Returns run()'s exit status. What run() may fail to get once it reads is
// caught where it is had; what escapes is the fixed buffers it starts with
// (its output's, its input's first block): then nothing was read, nothing
// written, and this says so for `command`.
template <typename Run>
int run_with_start_memory(const char* command, const Run& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    report(
        "out of memory for the first buffers %s reads and writes through (a "
        "few MiB), before reading any input",
        command);
    return exit_failure;
  }
}
