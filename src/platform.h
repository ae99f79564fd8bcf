#pragma once

#include <cstddef>
#include <span>

#include "source_sink.h"

// Everything that differs between POSIX and Windows. The rest of the code
// never sees an #ifdef for the operating system.
namespace platform {

// Puts standard input into binary mode, so that no byte is translated or
// taken as the end of the input, and, where it is a pipe that can be
// enlarged, gives it the largest buffer allowed. Call before the first read;
// nothing it does can fail the run.
void prepare_standard_input();

// Makes a write into a pipe whose reader has gone fail with EPIPE instead of
// ending the process, so that it is reported like any other write error.
void report_broken_pipes();

// The opposite, for filters: a write into a pipe whose reader has gone ends
// the process by SIGPIPE, silently, even when the parent ignored the signal.
void end_silently_on_broken_pipes();

// Puts standard output into binary mode, for tools that write streams.
// range-estimate itself keeps standard output in text mode.
void use_binary_standard_output();

// How many bytes standard input still holds when it is a regular file, or
// -1 when that cannot be known (a pipe, a terminal).
long long standard_input_bytes_left();

// One block read from standard input, retried when interrupted by a signal.
ReadResult read_standard_input(std::span<unsigned char> into);

// Standard input as a ByteSource, for the code that reads streams.
class StandardInput final : public ByteSource {
 public:
  ReadResult read(std::span<unsigned char> into) override {
    return read_standard_input(into);
  }
};

// Whether standard error or standard output is an interactive terminal:
// what a tool checks before drawing progress or writing binary data.
bool standard_error_is_terminal();
bool standard_output_is_terminal();
// Whether standard input is a terminal, where no binary stream comes from.
bool standard_input_is_terminal();

// Whether `path` names something that exists and is not a directory.
bool names_existing_file(const char* path);

// `size` bytes of zeroed memory straight from the system, on huge pages
// where it has them (a large table read at random then misses the TLB far
// less); nullptr when it cannot be had. Given back with release_pages.
void* allocate_pages(std::size_t size);
void release_pages(void* pages, std::size_t size);

// The system's description of an errno value.
const char* error_text(int error);

}  // namespace platform
