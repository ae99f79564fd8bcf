// u32stream generate: a reproducible stream with a known number of distinct
// values.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "src/stream_format.h"
#include "stream_io/stream_output.h"
#include "toolkit/output_writer.h"
#include "toolkit/progress.h"
#include "toolkit/report.h"
#include "toolkit/team.h"
#include "toolkit/tool_platform.h"

namespace {

// Values a part makes at a time: as many as a core's level-2 cache holds
// (1 MiB where the system does not say), so that a part's block is made
// there, and many enough that waking the team is little beside the work;
// within 256 KiB to 4 MiB. A quarter of 1 MiB was slower on every CPU,
// 4 MiB no faster (docs/performance.md, the tuned constants).
std::uint32_t values_a_part() {
  constexpr std::size_t fallback = std::size_t{1} << 20;
  const std::size_t bytes =
      std::clamp(tool_platform::cache_bytes(2, fallback),
                 std::size_t{256} << 10, std::size_t{4} << 20);
  return static_cast<std::uint32_t>(std::bit_floor(bytes) / 4);
}
// Streams below this size are over before a progress bar would help.
constexpr std::uint64_t progress_threshold = std::uint64_t{64} << 20;

int generate_stream(const GenerateOptions& options) {
  tool_platform::use_binary_standard_output();
  const std::uint32_t part_values = values_a_part();
  const ValueGenerator generator(options);
  const std::uint64_t total = stream_format::minimum_size(options.count);
  Progress progress(
      total, total >= progress_threshold && tool_platform::is_terminal(stderr));

  OutputWriter out;
  write_field(out, options.count);
  // Every value depends only on its position, so the parts of a batch are
  // made side by side on the team and written in order; memory stays one
  // part a thread, on as many threads as have room for theirs.
  Team& team = Team::shared();
  std::vector<std::vector<std::uint32_t>> blocks(team.size());
  unsigned parts = 0;
  if (const Problem problem = team.prepare(
          team.size(),
          [&](unsigned thread) {
            try {
              blocks[thread].resize(part_values);
            } catch (const std::bad_alloc&) {
              return Problem("out of memory for the " +
                             std::to_string(part_values * 4 >> 10) +
                             " KiB that generate makes values in");
            }
            return Problem();
          },
          parts)) {
    report("%s", problem.text().c_str());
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
    team.run(
        parts,
        [&](unsigned part) {
          const std::uint64_t start = first + std::uint64_t{part_values} * part;
          if (start < options.count) {
            generator.fill(static_cast<std::uint32_t>(start),
                           block_at(start, part));
          }
        },
        parts);
    for (unsigned part = 0; part < parts; ++part) {
      write_fields(out,
                   block_at(first + std::uint64_t{part_values} * part, part));
    }
    progress.update(out.bytes_written());
  }
  write_field(out, options.distinct);
  const int error = out.finish();
  // The bar's line is ended before any error is reported under it.
  progress.finish(error == 0);
  return finish_output(error);
}

}  // namespace

int run_generate(const GenerateOptions& options) {
  // Into a regular file, a failed write cuts it back to where it was.
  return cut_back_on_failure([&options] { return generate_stream(options); });
}
