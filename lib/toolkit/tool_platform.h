// What the tools need of the operating system beyond range-estimate's own
// platform layer: filters' SIGPIPE, binary output, terminals, file lengths,
// large zeroed tables and the CPUs to run on.
#pragma once

#include <cstddef>

#include "platform.h"

namespace tool_platform {

// For filters: a write into a pipe whose reader has gone ends the process
// by SIGPIPE, silently, even when the parent ignored the signal.
void end_silently_on_broken_pipes();

// Puts standard output into binary mode, for tools that write streams.
void use_binary_standard_output();

// How many bytes standard input still holds when it is a regular file, or
// -1 when that cannot be known (a pipe, a terminal).
long long standard_input_bytes_left();

// Whether standard error or standard output is an interactive terminal:
// what a tool checks before drawing progress or writing binary data.
bool standard_error_is_terminal();
bool standard_output_is_terminal();

// `size` bytes of zeroed memory straight from the system, on huge pages
// where it has them (a large table read at random then misses the TLB far
// less); nullptr when it cannot be had. Given back with release_pages.
void* allocate_pages(std::size_t size);
void release_pages(void* pages, std::size_t size);

// The CPUs this process may run on, as `nproc` counts them (its affinity
// mask, which taskset sets), at least 1; the machine's where that cannot be
// known.
unsigned usable_cpus();

}  // namespace tool_platform
