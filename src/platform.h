// The platform layer: what range-estimate needs of the operating system.
#pragma once

#include <span>

#include "source_sink.h"

// What range-estimate needs of the operating system, the same on POSIX and
// Windows; the rest of the code never sees an #ifdef for the system. What
// only the tools need is in the toolkit's tool_platform.h.
namespace estimate_platform {

// Puts standard input into binary mode, so that no byte is translated or
// taken as the end of the input, and, where it is a pipe that can be
// enlarged, gives it the largest buffer allowed. Call before the first read;
// nothing it does can fail the run.
void prepare_standard_input();
// Gives standard output, where it is a pipe that can be enlarged, the
// largest buffer allowed: for a tool that writes much to a reader on
// another CPU, far fewer wake-ups of either end.
void prepare_standard_output();

// Makes a write into a pipe whose reader has gone, or past the file-size
// limit (ulimit -f), fail with EPIPE or EFBIG instead of ending the process
// by a signal, so that it is reported like any other write error.
void report_failed_writes();

// One block read from standard input, retried when interrupted by a signal.
ReadResult read_standard_input(std::span<unsigned char> into);

// Standard input as a ByteSource, for the code that reads streams.
class StandardInput final : public ByteSource {
 public:
  ReadResult read(std::span<unsigned char> into) override {
    return read_standard_input(into);
  }
};

// Whether standard input is a terminal, where no binary stream comes from.
bool standard_input_is_terminal();

// Whether `path` names something that exists and is not a directory.
bool names_existing_file(const char* path);

// The system's description of an errno value.
const char* error_text(int error);

}  // namespace estimate_platform
