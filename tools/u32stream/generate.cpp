// u32stream generate: a reproducible stream with a known number of distinct
// values.
#include <algorithm>
#include <new>
#include <vector>

#include "commands.h"
#include "output_writer.h"
#include "progress.h"
#include "report.h"
#include "stream_format.h"
#include "team.h"
#include "tool_platform.h"

namespace {

// Values a part makes at a time: 1 MiB of output, few enough that the
// team's threads share the cache, many enough that waking them is little
// beside the work (bench/u32stream.sh, case generate).
constexpr std::uint32_t part_values = 1U << 18;
// Streams below this size are over before a progress bar would help.
constexpr std::uint64_t progress_threshold = std::uint64_t{64} << 20;

}  // namespace

int run_generate(const GenerateOptions& options) {
  tool_platform::use_binary_standard_output();
  const ValueGenerator generator(options);
  const std::uint64_t total = stream_format::minimum_size(options.count);
  Progress progress(total, total >= progress_threshold &&
                               tool_platform::standard_error_is_terminal());

  OutputWriter out;
  out.write_u32(options.count);
  // Every value depends only on its position, so the parts of a batch are
  // made side by side on the team and written in order; memory stays one
  // part a thread.
  Team& team = Team::shared();
  const unsigned parts = team.threads();
  std::vector<std::vector<std::uint32_t>> blocks;
  try {
    blocks.assign(parts, std::vector<std::uint32_t>(part_values));
  } catch (const std::bad_alloc&) {
    report("out of memory for the %u MiB that generate makes values in",
           parts * part_values * 4 >> 20);
    return exit_failure;
  }
  auto block_at = [&](std::uint64_t first, unsigned part) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(
        part_values,
        options.count - std::min<std::uint64_t>(first, options.count)));
    return std::span(blocks[part]).first(size);
  };

  const std::uint64_t batch = std::uint64_t{part_values} * parts;
  for (std::uint64_t first = 0; first < options.count && !out.failed();
       first += batch) {
    team.run(parts, [&](unsigned part) {
      const std::uint64_t start = first + std::uint64_t{part_values} * part;
      if (start < options.count) {
        generator.fill(static_cast<std::uint32_t>(start),
                       block_at(start, part));
      }
    });
    for (unsigned part = 0; part < parts; ++part) {
      out.write_u32s(block_at(first + std::uint64_t{part_values} * part, part));
    }
    progress.update(out.bytes_written());
  }
  out.write_u32(options.distinct);
  const int error = out.finish();
  // The bar's line is ended before any error is reported under it.
  progress.finish(error == 0);
  return finish_output(error);
}
