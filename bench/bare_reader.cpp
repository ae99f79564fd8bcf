// The yardstick for range-estimate's throughput: reads standard input in
// 1 MiB blocks and does nothing with the bytes. With --grow-pipe it first
// enlarges a pipe on standard input the way range-estimate does.
#include <cstdio>
#include <cstring>

#include "src/platform.h"

namespace {
constexpr std::size_t block_size = std::size_t{1} << 20;
alignas(64) unsigned char block[block_size];
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--grow-pipe") == 0) {
    estimate_platform::prepare_standard_input();
  }
  unsigned long long total = 0;
  for (;;) {
    const ReadResult read = estimate_platform::read_standard_input(block);
    if (read.error != 0) {
      std::fprintf(stderr, "bare_reader: %s\n",
                   estimate_platform::error_text(read.error));
      return 1;
    }
    if (read.size == 0) {
      break;
    }
    total += read.size;
  }
  std::printf("%llu bytes\n", total);
  return 0;
}
