// The grid range-characterize runs: quantiles, generated streams, cells.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "characterization/grid.h"
#include "characterization/measure.h"
#include "test_support.h"

namespace {

using test_support::Bytes;

// Checks the characterization grid from the bottom up: nearest-rank quantiles, a generated stream
// read back in several read sizes, the cells plan_grid lays out, and the measurements run_grid
// puts into them. read_all drains a source for the stream test, which compares the result with a
// stream built in memory from the same options. Each grid test plans its own cells, so no state
// passes from one test to another.
TEST(Quantiles, AreNearestRanks) {
  struct QuantileCase {
    std::vector<double> values;
    Quantiles expected;
  };
  // 1 to 20 shuffled: ranks 10, 1, 19 and 20; interpolation or rounding
  // down instead of up would pick other values.
  std::vector<double> twenty(20);
  // 7 and 20 share no factor, so i * 7 % 20 takes each value from 0 to 19 once; with 1 added the
  // order starts 1, 8, 15, 2.
  for (std::size_t i = 0; i < twenty.size(); ++i) {
    twenty[i] = static_cast<double>((i * 7) % 20 + 1);
  }
  // For five values the ranks are 2.5, 0.25 and 4.75 rounded up: 3, 1 and 5. For two values the
  // median's rank is exactly 1, so the lower value is expected, not the mean.
  const QuantileCase cases[] = {
      {{4}, {4, 4, 4, 4}},
      {{5, 1, 4, 2, 3}, {3, 1, 5, 5}},
      {{2, 1}, {1, 1, 2, 2}},
      {twenty, {10, 1, 19, 20}},
  };
  for (const QuantileCase& row : cases) {
    const Quantiles q = nearest_rank_quantiles(row.values);
    EXPECT_EQ(q.median, row.expected.median);
    EXPECT_EQ(q.p5, row.expected.p5);
    EXPECT_EQ(q.p95, row.expected.p95);
    EXPECT_EQ(q.maximum, row.expected.maximum);
  }
}

// Reads a whole source in reads of at most `read_size` bytes.
Bytes read_all(ByteSource& source, std::size_t read_size) {
  Bytes all;
  std::vector<unsigned char> buffer(read_size);
  for (;;) {
    const ReadResult read = source.read(buffer);
    EXPECT_EQ(read.error, 0);
    // A size of 0 marks the end. Reads shorter than the buffer are accepted before that, so only
    // the bytes given are appended.
    if (read.size == 0) {
      return all;
    }
    all.insert(all.end(), buffer.begin(),
               buffer.begin() + static_cast<std::ptrdiff_t>(read.size));
  }
}

TEST(GeneratedStream, GivesTheBytesGenerateWrites) {
  GenerateOptions options;
  options.count = 200'003;  // more than one batch of values
  options.distinct = 1000;
  options.seed = 5;
  options.layout = Layout::clusters;
  options.clusters = 3;
  std::vector<std::uint32_t> values(options.count);
  ValueGenerator(options).fill(0, values);
  const Bytes expected = test_support::make_stream(values, options.distinct);
  // A read of 4 bytes matches one field, 7 lets reads end inside a field, and 1 MiB has room for
  // the whole stream of 8 + 4 * 200003 = 800020 bytes.
  for (const std::size_t read_size : {4UL, 7UL, 4096UL, 1UL << 20}) {
    GeneratedStream stream(options);
    EXPECT_EQ(read_all(stream, read_size), expected) << read_size;
  }
}

TEST(Grid, StreamsHaveTheirShapesAndSkipWhatCannotBeMade) {
  GridOptions options;
  options.max_distinct = 256;
  options.ratio = 3;
  options.trials = 5;
  for (const Shape& shape : all_shapes()) {
    options.shapes.push_back(&shape);
  }
  const std::vector<Cell> cells = plan_grid(options);
  ASSERT_EQ(cells.size(), all_shapes().size() * 9);
  std::set<std::uint64_t> seeds;
  for (const Cell& cell : cells) {
    const std::string where =
        std::string(cell.shape->name) + " " + std::to_string(cell.distinct);
    EXPECT_EQ(cell.count, 3 * cell.distinct) << where;
    EXPECT_EQ(cell.skipped(), cell.distinct < cell.shape->least_distinct)
        << where;
    for (const GenerateOptions& stream : cell.streams) {
      EXPECT_FALSE(generate_options_problem(stream)) << where;
      EXPECT_EQ(stream.layout, cell.shape->layout) << where;
      // Both bounds are inclusive, hence the + 1. The sum is done in 64 bits because the full
      // range is 2^32 values wide, which 32 bits cannot hold.
      const std::uint64_t width =
          std::uint64_t{stream.maximum} - stream.minimum + 1;
      // A window of 0 stands for the full 32-bit range. Otherwise the width grows with the
      // distinct count: a window of 16 at 256 distinct values is 4096 wide.
      const std::uint64_t expected_width =
          cell.shape->window == 0
              ? std::uint64_t{1} << 32
              : std::uint64_t{cell.shape->window} * cell.distinct;
      EXPECT_EQ(width, expected_width) << where;
      seeds.insert(stream.seed);
    }
  }
  // 63 cells less 3 skipped, with 5 trials each, make 300 seeds. The set drops duplicates, so a
  // seed shared by two streams would make the size fall short.
  EXPECT_EQ(seeds.size(), (7 * 9 - 1 - 2) * 5U);  // less the skipped cells

  // Fewer shapes and a smaller D keep the streams that remain.
  GridOptions fewer = options;
  fewer.shapes = {find_shape("clusters4")};
  fewer.max_distinct = 16;
  const std::vector<Cell> some = plan_grid(fewer);
  ASSERT_EQ(some.size(), 5U);
  // Counts back from the end: the last nine cells belong to the last shape, and index 4 among them
  // is 16 distinct values. This holds only while clusters4 comes last in all_shapes().
  const Cell& same = cells[cells.size() - 9 + 4];
  EXPECT_EQ(some[4].distinct, same.distinct);
  EXPECT_EQ(some[4].streams[2].seed, same.streams[2].seed);
  EXPECT_EQ(some[4].streams[2].minimum, same.streams[2].minimum);
}

TEST(Grid, ResultsDoNotDependOnTheNumberOfThreads) {
  GridOptions options;
  options.max_distinct = 1024;
  options.trials = 4;
  options.shapes = {find_shape("spread16"), find_shape("outlier")};
  std::vector<Cell> one = plan_grid(options);
  std::vector<Cell> many = plan_grid(options);
  unsigned threads = 0;
  ASSERT_FALSE(run_grid(
      one, 1, [](std::uint64_t) {}, threads));
  EXPECT_EQ(threads, 1U);
  ASSERT_FALSE(run_grid(
      many, 8, [](std::uint64_t) {}, threads));
  for (std::size_t i = 0; i < one.size(); ++i) {
    for (std::size_t t = 0; t < one[i].results.size(); ++t) {
      const Measurement& a = one[i].results[t];
      const Measurement& b = many[i].results[t];
      EXPECT_EQ(a.count, one[i].count);
      EXPECT_EQ(a.reference, one[i].distinct);
      EXPECT_EQ(a.minimum, b.minimum);
      EXPECT_EQ(a.maximum, b.maximum);
      EXPECT_EQ(a.estimate, b.estimate);
      // The estimator's bounds lie within the stream's window.
      EXPECT_GE(a.minimum, one[i].streams[t].minimum);
      EXPECT_LE(a.maximum, one[i].streams[t].maximum);
    }
  }
}

}  // namespace
