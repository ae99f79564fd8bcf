// range-estimate: reads a stream of unsigned 32-bit values on standard input
// and prints the range estimate beside the stream's reference answer.
#include <cstdio>

#include "checked_write.h"
#include "command_line.h"
#include "driver.h"
#include "platform.h"

namespace {

// The read block: large enough that system calls cost little beside the
// scan, small enough to stay in L2 between the kernel's copy and the scan
// and to keep resident memory small. bench/run.sh's 1 GiB stream in the
// page cache is the case that sets it.
constexpr std::size_t block_size = std::size_t{1} << 18;
alignas(64) unsigned char block[block_size];
// Standard output's buffer, so that the C library does not allocate one.
char output_buffer[256];

}  // namespace

int main(int argc, char** argv) {
  platform::report_broken_pipes();
  (void)std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  StreamSink output{stdout};
  StreamSink errors{stderr};

  const CommandLine command = read_command_line(argc, argv);
  if (command.request != Request::estimate) {
    return answer(command, output, errors);
  }
  if (platform::standard_input_is_terminal()) {
    return refuse_terminal_input(errors);
  }
  platform::prepare_standard_input();
  platform::StandardInput input;
  return run(input, block, output, errors);
}
