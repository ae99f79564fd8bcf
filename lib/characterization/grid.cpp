// The grid's cells and shapes, and the run of every trial on the team.
#include "characterization/grid.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <new>

#include "src/stream_decoder.h"
#include "src/stream_format.h"
#include "toolkit/team.h"

namespace {

constexpr std::uint64_t value_range = std::uint64_t{1} << 32;

constexpr const char* room_problem =
    "out of memory for the 512 KiB a thread needs to run the grid's streams, "
    "even on one thread";

// dense is spread in a window exactly D wide: D consecutive values. The
// clusters sit in a window 8 D wide, so that their gaps show between dense
// and spread16 rather than on top of full.
constexpr Shape shapes[] = {
    {"dense", Layout::spread, 0, 1, 1, "D consecutive values"},
    {"spread2", Layout::spread, 0, 2, 1, "D values in a window 2 D wide"},
    {"spread16", Layout::spread, 0, 16, 1, "D values in a window 16 D wide"},
    {"spread256", Layout::spread, 0, 256, 1, "D values in a window 256 D wide"},
    {"full", Layout::spread, 0, 0, 1, "D values over [0, 4294967295]"},
    {"outlier", Layout::outlier, 0, 0, 2,
     "D - 1 consecutive values and one far away in [0, 4294967295]"},
    {"clusters4", Layout::clusters, 4, 8, 4,
     "4 runs of consecutive values in a window 8 D wide"},
};

// Every stream's seed from the grid's seed and the stream's place in the
// full grid, so that picking fewer shapes or a smaller D keeps the rest.
std::uint64_t stream_seed(std::uint64_t grid_seed, std::size_t shape,
                          std::uint32_t distinct, std::uint32_t trial) {
  const std::uint64_t place = (std::uint64_t{shape} << 40) |
                              (std::uint64_t{std::bit_width(distinct)} << 32) |
                              trial;
  return split_mix(split_mix(grid_seed) ^ place);
}

}  // namespace

std::span<const Shape> all_shapes() { return shapes; }

const Shape* find_shape(std::string_view name) {
  for (const Shape& shape : shapes) {
    if (name == shape.name) {
      return &shape;
    }
  }
  return nullptr;
}

GenerateOptions shape_stream(const Shape& shape, std::uint32_t distinct,
                             std::uint32_t count, std::uint64_t seed) {
  const std::uint64_t width =
      shape.window == 0
          ? value_range
          : std::min(value_range, std::uint64_t{shape.window} * distinct);
  // A place in [0, 2^32 - width], from the seed's top 32 bits.
  const std::uint64_t low =
      ((split_mix(seed) >> 32) * (value_range - width + 1)) >> 32;
  GenerateOptions options;
  options.count = count;
  options.distinct = distinct;
  options.minimum = static_cast<std::uint32_t>(low);
  options.maximum = static_cast<std::uint32_t>(low + width - 1);
  options.seed = seed;
  options.layout = shape.layout;
  options.clusters = shape.clusters;
  return options;
}

std::vector<Cell> plan_grid(const GridOptions& options) {
  std::vector<Cell> cells;
  for (const Shape* shape : options.shapes) {
    const auto shape_index = static_cast<std::size_t>(shape - shapes);
    for (std::uint64_t distinct = 1; distinct <= options.max_distinct;
         distinct *= 2) {
      const auto d = static_cast<std::uint32_t>(distinct);
      Cell cell{shape, d, d * options.ratio, {}, {}};
      if (d >= shape->least_distinct) {
        for (std::uint32_t trial = 0; trial < options.trials; ++trial) {
          cell.streams.push_back(
              shape_stream(*shape, d, cell.count,
                           stream_seed(options.seed, shape_index, d, trial)));
        }
      }
      cells.push_back(std::move(cell));
    }
  }
  return cells;
}

std::uint64_t grid_bytes(const std::vector<Cell>& cells) {
  std::uint64_t total = 0;
  for (const Cell& cell : cells) {
    total += stream_format::minimum_size(cell.count) * cell.streams.size();
  }
  return total;
}

Problem run_grid(std::vector<Cell>& cells, unsigned jobs,
                 const std::function<void(std::uint64_t)>& on_progress,
                 unsigned& threads) {
  struct Job {
    Cell* cell;
    std::size_t trial;
  };
  std::vector<Job> work;
  for (Cell& cell : cells) {
    cell.results.assign(cell.streams.size(), Measurement{});
    for (std::size_t trial = 0; trial < cell.streams.size(); ++trial) {
      work.push_back({&cell, trial});
    }
  }
  // Longest streams first, so that no thread is left with a long one at
  // the end while the others wait.
  std::stable_sort(work.begin(), work.end(), [](const Job& a, const Job& b) {
    return a.cell->count > b.cell->count;
  });

  // A part a stream, each thread taking the next one as it is free, with
  // the memory it got for its streams before the first: as many threads
  // as have room for it, this one at the least. A stream is measured afresh
  // if run again.
  struct Room {
    std::vector<unsigned char> buffer;
    std::vector<std::uint32_t> values;
  };
  // No more threads than streams: none is started for nothing, and the
  // threads said to have run them did.
  Team team(static_cast<unsigned>(
      std::clamp<std::size_t>(work.size(), 1, std::max(jobs, 1U))));
  std::vector<Room> rooms(team.size());
  threads = 0;
  if (Problem problem = team.prepare(
          team.size(),
          [&](unsigned thread) {
            try {
              rooms[thread].buffer.resize(read_block_size);
              rooms[thread].values.resize(GeneratedStream::batch_values);
            } catch (const std::bad_alloc&) {
              rooms[thread] = {};
              return Problem(room_problem);
            }
            return Problem();
          },
          threads)) {
    return problem;
  }
  std::mutex progress_mutex;
  std::uint64_t done_bytes = 0;
  team.run(
      static_cast<unsigned>(work.size()),
      [&](unsigned index, unsigned thread) {
        Room& room = rooms[thread];
        Cell& cell = *work[index].cell;
        GeneratedStream stream(cell.streams[work[index].trial], room.values);
        StreamDecoder decoder;
        // A generated stream cannot fail to read or end early.
        (void)measure_stream(stream, room.buffer, decoder,
                             cell.results[work[index].trial]);
        const std::lock_guard lock(progress_mutex);
        done_bytes += stream_format::minimum_size(cell.count);
        on_progress(done_bytes);
      },
      threads);
  return {};
}

double ratio_of(const Measurement& measurement) {
  return measurement.estimate / measurement.reference;
}

Quantiles nearest_rank_quantiles(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  auto at_percent = [&](std::size_t percent) {
    const std::size_t rank = std::max<std::size_t>((percent * n + 99) / 100, 1);
    return values[rank - 1];
  };
  return {at_percent(50), at_percent(5), at_percent(95), values.back()};
}
