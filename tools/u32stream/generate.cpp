// u32stream generate: a reproducible stream with a known number of distinct
// values.
#include <algorithm>
#include <thread>
#include <vector>

#include "commands.h"
#include "output_writer.h"
#include "progress.h"
#include "report.h"
#include "stream_format.h"
#include "tool_platform.h"

namespace {

// Values per block: 1 MiB of output at a time.
constexpr std::uint32_t block_values = 1U << 18;
// Streams below this size are over before a progress bar would help.
constexpr std::uint64_t progress_threshold = std::uint64_t{64} << 20;

// Every value depends only on its position, so blocks can be made side by
// side and written in order. A few threads bring the random order, about
// 5 ns a value on one core, past 1 GB/s; memory stays one block a thread.
unsigned worker_count() {
  return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

}  // namespace

int run_generate(const GenerateOptions& options) {
  platform::use_binary_standard_output();
  const ValueGenerator generator(options);
  const std::uint64_t total = stream_format::minimum_size(options.count);
  Progress progress(total, total >= progress_threshold &&
                               platform::standard_error_is_terminal());

  OutputWriter out;
  out.write_u32(options.count);
  const unsigned workers = worker_count();
  std::vector<std::vector<std::uint32_t>> blocks(
      workers, std::vector<std::uint32_t>(block_values));
  auto block_at = [&](std::uint64_t first, unsigned worker) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(
        block_values,
        options.count - std::min<std::uint64_t>(first, options.count)));
    return std::span(blocks[worker]).first(size);
  };

  const std::uint64_t batch = std::uint64_t{block_values} * workers;
  for (std::uint64_t first = 0; first < options.count && !out.failed();
       first += batch) {
    {
      std::vector<std::jthread> threads;
      for (unsigned worker = 1; worker < workers; ++worker) {
        const std::uint64_t start =
            first + std::uint64_t{block_values} * worker;
        if (start < options.count) {
          threads.emplace_back([&, start, worker] {
            generator.fill(static_cast<std::uint32_t>(start),
                           block_at(start, worker));
          });
        }
      }
      generator.fill(static_cast<std::uint32_t>(first), block_at(first, 0));
    }
    for (unsigned worker = 0; worker < workers; ++worker) {
      out.write_u32s(
          block_at(first + std::uint64_t{block_values} * worker, worker));
    }
    progress.update(out.bytes_written());
  }
  out.write_u32(options.distinct);
  const int error = out.finish();
  // The bar's line is ended before any error is reported under it.
  progress.finish(error == 0);
  return finish_output(error);
}
