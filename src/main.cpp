// range-estimate: reads a stream of unsigned 32-bit values on standard input
// and prints the range estimate beside the stream's reference answer.
#include <cstdio>

#include "command_line.h"
#include "driver.h"
#include "platform.h"
#include "stream_decoder.h"
#include "stream_sink.h"

namespace {

alignas(64) unsigned char block[read_block_size];
// Standard output's buffer, so that the C library does not allocate one.
char output_buffer[256];

}  // namespace

int main(int argc, char** argv) {
  estimate_platform::report_failed_writes();
  (void)std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  StreamSink output{stdout};
  StreamSink errors{stderr};

  const CommandLine command = read_command_line(argc, argv);
  if (command.request != Request::estimate) {
    return answer(command, output, errors);
  }
  if (estimate_platform::standard_input_is_terminal()) {
    return refuse_terminal_input(errors);
  }
  estimate_platform::prepare_standard_input();
  estimate_platform::StandardInput input;
  return run(input, block, output, errors);
}
