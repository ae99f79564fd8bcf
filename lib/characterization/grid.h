// The characterization grid: shapes, cells, their planning and quantiles.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "characterization/measure.h"
#include "generation/value_generator.h"
#include "problem/problem.h"

// A kind of stream the grid makes: where its D distinct values sit.
struct Shape {
  const char* name;
  Layout layout;
  std::uint32_t clusters;  // with Layout::clusters
  // The values sit in a window this many times D wide, at a random place;
  // 0: the whole range [0, 4294967295].
  std::uint32_t window;
  std::uint32_t least_distinct;  // below it the layout cannot be made
  const char* description;
};

// Every shape, in the order tables and plots list them.
std::span<const Shape> all_shapes();
const Shape* find_shape(std::string_view name);

struct GridOptions {
  std::uint32_t max_distinct = 65536;  // a power of two
  std::uint32_t ratio = 64;            // values per distinct value
  std::uint32_t trials = 16;
  std::uint64_t seed = 1;
  std::vector<const Shape*> shapes;
};

// One shape at one D: its trials' streams and, once run, what the estimator
// made of each.
struct Cell {
  const Shape* shape;
  std::uint32_t distinct;
  std::uint32_t count;
  std::vector<GenerateOptions> streams;  // empty when skipped
  std::vector<Measurement> results;
  [[nodiscard]] bool skipped() const { return streams.empty(); }
};

// The `u32stream generate` options of a shape's stream. The seed is the
// generator's; the window's place is drawn from it too.
GenerateOptions shape_stream(const Shape& shape, std::uint32_t distinct,
                             std::uint32_t count, std::uint64_t seed);

// The cells of the grid, shape by shape, D rising: every stream's options
// are fixed here, from the grid's seed alone.
std::vector<Cell> plan_grid(const GridOptions& options);

// Stream bytes in the cells' streams, for progress.
std::uint64_t grid_bytes(const std::vector<Cell>& cells);

// Runs every stream on a team of up to `jobs` threads, as many as get the
// memory a thread's streams need (how many did goes into `threads`),
// filling each cell's results; which thread runs which stream changes
// nothing. `on_progress` is called, one
// call at a time, on whichever thread finished a stream, with the stream
// bytes done so far. Fails when not even the calling thread gets that
// memory; may throw std::bad_alloc when a stream's own little memory
// cannot be had even there.
Problem run_grid(std::vector<Cell>& cells, unsigned jobs,
                 const std::function<void(std::uint64_t)>& on_progress,
                 unsigned& threads);

// Estimate ÷ reference.
double ratio_of(const Measurement& measurement);

// Nearest-rank quantiles of a non-empty set: the ceil(p * n)-th smallest.
struct Quantiles {
  double median;
  double p5;
  double p95;
  double maximum;
};
Quantiles nearest_rank_quantiles(std::vector<double> values);
