// The generator's streams: their distinct values, layouts, seeds and option
// checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "generation/value_generator.h"
#include "test_support.h"
#include "toolkit/choice_option.h"

namespace {

// Makes the whole stream in one fill from position 0, as the reference that stretches and distinct
// values are checked against.
std::vector<std::uint32_t> generate_all(const GenerateOptions& options) {
  std::vector<std::uint32_t> values(options.count);
  ValueGenerator(options).fill(0, values);
  return values;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the table.
struct OptionsCase {
  const char* name;
  GenerateOptions options;
};

class GeneratedStreams : public testing::TestWithParam<OptionsCase> {};

// Whatever the order: every value in range, exactly `distinct` different
// ones, and any stretch made on its own equal to the same stretch of the
// whole (blocks are made independently, on several threads).
TEST_P(GeneratedStreams, HoldExactlyTheDistinctValuesAskedFor) {
  const GenerateOptions& options = GetParam().options;
  const std::vector<std::uint32_t> values = generate_all(options);
  const std::set<std::uint32_t> distinct(values.begin(), values.end());
  // A set keeps one copy of each value, so its size is the number of different values the stream
  // holds.
  EXPECT_EQ(distinct.size(), options.distinct);
  // An empty set has no first or last element to read, so the range checks apply only when there
  // are values. The set is sorted, so its two ends stand for all the values between.
  if (!values.empty()) {
    EXPECT_GE(*distinct.begin(), options.minimum);
    EXPECT_LE(*distinct.rbegin(), options.maximum);
  }

  const ValueGenerator generator(options);
  // The starts are just after the beginning, a third of the way in, and the last position. With a
  // count of 1 they are 1, 0 and 0, and the first is skipped. With a count of 0 the last would
  // wrap to UINT32_MAX, and all three would be skipped.
  for (const std::uint32_t first : {1U, options.count / 3, options.count - 1}) {
    if (first >= options.count) {
      continue;
    }
    // At most 777 values, fewer near the end: from the last position the stretch is a single
    // value, so fill is never asked to go past the stream.
    std::vector<std::uint32_t> stretch(
        std::min<std::uint32_t>(options.count - first, 777));
    generator.fill(first, stretch);
    EXPECT_TRUE(std::equal(stretch.begin(), stretch.end(),
                           values.begin() + static_cast<std::ptrdiff_t>(first)))
        << "from position " << first;
  }

  if (options.order == Order::sorted) {
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  }
  if (options.order == Order::runs) {
    // Each value forms one run: it never comes back after another value.
    std::set<std::uint32_t> finished;
    // A value is marked finished when the next one differs from it. In 5, 5, 8, 5 the 5 is
    // finished at index 2, so its return at index 3 is caught by the count check. Equal neighbours
    // need no check, as they continue the same run.
    for (std::size_t i = 1; i < values.size(); ++i) {
      if (values[i] != values[i - 1]) {
        EXPECT_TRUE(finished.insert(values[i - 1]).second);
        EXPECT_EQ(finished.count(values[i]), 0U) << "at " << i;
      }
    }
  }
}

// The braces follow the order of the struct's fields, where the seed comes before the order,
// unlike in this parameter list. The layout and the clusters are not set here; with_layout sets
// them.
GenerateOptions make_options(std::uint32_t count, std::uint32_t distinct,
                             std::uint32_t minimum, std::uint32_t maximum,
                             Order order, std::uint64_t seed = 0) {
  return {count, distinct, minimum, maximum, seed, order};
}

// Works on its own copy of the options and returns it, so calls can be nested around make_options
// inside a table row.
GenerateOptions with_layout(GenerateOptions options, Layout layout,
                            std::uint32_t clusters = 0) {
  options.layout = layout;
  options.clusters = clusters;
  return options;
}

// Several rows leave no spare room. whole_narrow_range needs all 16 values from 100 to 115.
// outlier_sorted_tight has 10 values from 7 to 16 for 8 distinct ones, exactly distinct + 2.
// clusters_tight has 13 values from 100 to 112 for 10 distinct ones in 4 clusters, exactly 10 + 4
// - 1, the gaps between clusters taking the other 3. clusters_each_alone makes every cluster a
// single value.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratedStreams,
    testing::Values(
        OptionsCase{"one", make_options(1, 1, 0, UINT32_MAX, Order::random)},
        OptionsCase{"all_distinct",
                    make_options(5000, 5000, 0, UINT32_MAX, Order::random)},
        OptionsCase{"few_distinct",
                    make_options(20000, 7, 0, UINT32_MAX, Order::random, 9)},
        OptionsCase{"half_distinct",
                    make_options(4099, 2049, 0, UINT32_MAX, Order::random)},
        OptionsCase{"whole_narrow_range",
                    make_options(3000, 16, 100, 115, Order::random)},
        OptionsCase{"top_of_range", make_options(3000, 3, UINT32_MAX - 2,
                                                 UINT32_MAX, Order::random)},
        OptionsCase{"single_value_range",
                    make_options(100, 1, 42, 42, Order::random)},
        OptionsCase{"sorted",
                    make_options(10007, 101, 0, UINT32_MAX, Order::sorted)},
        OptionsCase{"sorted_all_distinct",
                    make_options(999, 999, 5, 2000, Order::sorted)},
        OptionsCase{"runs",
                    make_options(10007, 101, 0, UINT32_MAX, Order::runs, 4)},
        OptionsCase{"runs_all_distinct",
                    make_options(999, 999, 0, 998, Order::runs)},
        OptionsCase{"outlier",
                    with_layout(make_options(5000, 300, 0, UINT32_MAX,
                                             Order::random, 3),
                                Layout::outlier)},
        OptionsCase{"outlier_sorted_tight",
                    with_layout(make_options(50, 8, 7, 16, Order::sorted),
                                Layout::outlier)},
        OptionsCase{
            "clusters_runs",
            with_layout(make_options(5000, 301, 0, UINT32_MAX, Order::runs, 5),
                        Layout::clusters, 4)},
        OptionsCase{"clusters_tight",
                    with_layout(make_options(40, 10, 100, 112, Order::random),
                                Layout::clusters, 4)},
        OptionsCase{
            "clusters_each_alone",
            with_layout(make_options(40, 9, 0, UINT32_MAX, Order::random, 2),
                        Layout::clusters, 9)}),
    [](const testing::TestParamInfo<OptionsCase>& row) {
      return row.param.name;
    });

TEST(GeneratedStreams, SeedChangesTheValuesButNotTheirNumber) {
  const auto a =
      generate_all(make_options(1000, 10, 0, UINT32_MAX, Order::random, 1));
  const auto b =
      generate_all(make_options(1000, 10, 0, UINT32_MAX, Order::random, 2));
  // Both streams are deterministic for their seeds, so this comparison does not vary from run to
  // run.
  EXPECT_NE(a, b);
  EXPECT_EQ(std::set(b.begin(), b.end()).size(), 10U);
}

// The distinct values of a stream, smallest first, cut into maximal runs of
// consecutive values: {first, length} each.
struct ValueRun {
  std::uint32_t first;
  // At least 1; the run's last value is first + length - 1.
  std::uint32_t length;
};

// Walks the distinct values in ascending order and either lengthens the last run or opens a new
// one. Distinct values 5, 6 and 9 give {5, 2} and {9, 1}. Since the runs are maximal, two
// neighbouring runs have at least one missing value between them, which the layout tests rely on.
std::vector<ValueRun> runs_of_distinct_values(const GenerateOptions& options) {
  const std::vector<std::uint32_t> values = generate_all(options);
  const std::set<std::uint32_t> distinct(values.begin(), values.end());
  std::vector<ValueRun> runs;
  // No 32-bit value equals UINT64_MAX, so the first value always opens a run and back() is never
  // called on an empty vector.
  std::uint64_t next = UINT64_MAX;  // the value that extends the last run
  for (const std::uint32_t value : distinct) {
    if (value == next) {
      ++runs.back().length;
    } else {
      runs.push_back({value, 1});
    }
    // Widened before adding, so that after UINT32_MAX the next value is 2^32, which nothing
    // matches, instead of wrapping to 0.
    next = std::uint64_t{value} + 1;
  }
  return runs;
}

// One placement to try: how many distinct values go into [minimum, maximum]. The stream's count is
// derived from it in for_each_seed, and the outlier test ignores the clusters.
struct LayoutCase {
  std::uint32_t distinct;
  std::uint32_t minimum;
  std::uint32_t maximum;
  std::uint32_t clusters;  // for the clusters layout
};

// The placements tried for each layout: roomy, as tight as allowed, at the
// top and bottom of the value range.
constexpr LayoutCase layout_cases[] = {
    {2, 0, UINT32_MAX, 1}, {3, 10, 14, 2},
    {50, 0, 98, 50},       {64, 0, UINT32_MAX, 4},
    {301, 1000, 5000, 7},  {97, UINT32_MAX - 200, UINT32_MAX, 3},
    {1000, 0, 1001, 2},
};

// Makes row's stream with `layout` for 20 seeds and hands each one's runs
// to check.
template <class Check>
void for_each_seed(const LayoutCase& row, Layout layout, Check check) {
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    // Three times as many values as distinct ones, so the streams hold repeats, which must not
    // affect the runs. Clusters are passed on only for the layout that uses them.
    const GenerateOptions options =
        with_layout(make_options(row.distinct * 3, row.distinct, row.minimum,
                                 row.maximum, Order::random, seed),
                    layout, layout == Layout::clusters ? row.clusters : 0);
    // The options must be valid before a stream is made from them. A failed assertion returns from
    // this helper only; the calling test goes on with its own checks.
    ASSERT_FALSE(generate_options_problem(options));
    check(runs_of_distinct_values(options),
          layout_name(options) + " distinct " + std::to_string(row.distinct) +
              " seed " + std::to_string(seed));
  }
}

TEST(Layouts, OutlierIsOneFarValueBesideConsecutiveOnes) {
  for (const LayoutCase& row : layout_cases) {
    // Collected over all the seeds of one row, to see afterwards whether the block moved.
    std::set<std::uint32_t> block_starts;
    for_each_seed(
        row, Layout::outlier,
        [&](const std::vector<ValueRun>& runs, const std::string& where) {
          // With 2 values both are runs of 1; the far one is at an end.
          ASSERT_EQ(runs.size(), 2U) << where;
          // Tells which of the two runs is the far value. The length alone does not settle it when
          // distinct is 2, so the run must also sit at the minimum; otherwise the far value is
          // taken to be the upper run, whose place at the maximum is checked below.
          const bool below =
              runs[0].length == 1 && runs[0].first == row.minimum;
          const ValueRun& block = below ? runs[1] : runs[0];
          const ValueRun& far = below ? runs[0] : runs[1];
          ASSERT_EQ(block.length, row.distinct - 1) << where;
          ASSERT_EQ(far.length, 1U) << where;
          // The far value must lie on the side where the block leaves more room. In the row {3,
          // 10, 14}, a far value of 10 with the block at 12 and 13 has room 2 below and 1 above,
          // which passes.
          const std::uint64_t room_below = block.first - row.minimum;
          // Computed in 64 bits, because for a block that ends at UINT32_MAX first + length is
          // 2^32.
          const std::uint64_t room_above =
              row.maximum - (std::uint64_t{block.first} + block.length - 1);
          if (below) {
            EXPECT_GE(room_below, room_above) << where;
          } else {
            EXPECT_EQ(far.first, row.maximum) << where;
            EXPECT_GE(room_above, room_below) << where;
          }
          block_starts.insert(block.first);
        });
    // The seed moves the block wherever there is room for that.
    const std::uint64_t room =
        std::uint64_t{row.maximum} - row.minimum + 2 - row.distinct;
    // For distinct 3 in 10 to 14 the room is 14 - 10 + 2 - 3 = 3, and for distinct 1000 in 0 to
    // 1001 it is also 3. So every row has to show at least 3 different block starts over its 20
    // seeds.
    EXPECT_GE(block_starts.size(), std::min<std::uint64_t>(room, 3))
        << "distinct " << row.distinct;
  }
}

TEST(Layouts, ClustersAreRunsOfNearlyEqualLengthApart) {
  for (const LayoutCase& row : layout_cases) {
    std::set<std::uint32_t> first_values;
    for_each_seed(
        row, Layout::clusters,
        [&](const std::vector<ValueRun>& runs, const std::string& where) {
          // Maximal runs: exactly C of them means no two of them touch.
          ASSERT_EQ(runs.size(), row.clusters) << where;
          const auto [shortest, longest] =
              std::minmax_element(runs.begin(), runs.end(),
                                  [](const ValueRun& a, const ValueRun& b) {
                                    return a.length < b.length;
                                  });
          // Lengths may differ by the remainder only: 97 values in 3 clusters are runs of 33, 32
          // and 32, while 301 in 7 are all 43.
          EXPECT_LE(longest->length - shortest->length, 1U) << where;
          // The runs are in ascending order, so the first run's start and the last run's end bound
          // all of them.
          EXPECT_GE(runs.front().first, row.minimum) << where;
          EXPECT_LE(std::uint64_t{runs.back().first} + runs.back().length - 1,
                    row.maximum)
              << where;
          first_values.insert(runs.front().first);
        });
    // Values left over once the distinct ones and one gap between each two clusters are placed.
    // For 50 distinct values in 50 clusters from 0 to 98 it is 99 - 50 - 49 = 0: there is one
    // possible arrangement, and no movement is asked for. Where at least 2 are left over, the
    // first cluster must start at 2 or more places.
    const std::uint64_t slack = std::uint64_t{row.maximum} - row.minimum + 1 -
                                row.distinct - (row.clusters - 1);
    EXPECT_GE(first_values.size(), std::min<std::uint64_t>(slack, 2))
        << "distinct " << row.distinct;
  }
}

TEST(Layouts, ClustersKeepTheirShapeWithAndWithoutKeptRunStarts) {
  // Up to 65536 runs have their starts worked out once; more are worked
  // out for every value. Both must give C runs, apart, in range.
  for (const std::uint32_t clusters : {65536U, 65537U}) {
    // Count equals distinct, so every value appears once. The range holds 299001 values, well
    // above the 70001 + 65537 - 1 that the larger cluster count needs.
    const GenerateOptions options =
        with_layout(make_options(70001, 70001, 1000, 300000, Order::random, 6),
                    Layout::clusters, clusters);
    ASSERT_FALSE(generate_options_problem(options));
    const std::vector<ValueRun> runs = runs_of_distinct_values(options);
    ASSERT_EQ(runs.size(), clusters);
    std::uint32_t shortest = UINT32_MAX;
    std::uint32_t longest = 0;
    for (const ValueRun& run : runs) {
      shortest = std::min(shortest, run.length);
      longest = std::max(longest, run.length);
    }
    // 70001 values in 65536 runs make 4465 runs of 2 and the rest of 1; in 65537 runs there are
    // 4464 of 2. Both lengths must therefore occur, and no others.
    EXPECT_EQ(shortest, 1U);
    EXPECT_EQ(longest, 2U);
    EXPECT_GE(runs.front().first, options.minimum);
    EXPECT_LE(runs.back().first + runs.back().length - 1, options.maximum);
  }
}

// --layout's names, taken as its choices are, give back the layout.
TEST(Layouts, NamesReadBackAndBadOnesAreRefused) {
  struct NameCase {
    const char* text;
    const char* problem;  // nullptr: accepted, and layout_name gives it back
  };
  // The largest number accepted is UINT32_MAX, and 2^32 is refused. Reading the option does not
  // compare C with --distinct, even though the message names it; generate_options_problem does
  // that once all the options are known.
  const NameCase cases[] = {
      {"spread", nullptr},
      {"outlier", nullptr},
      {"clusters:4", nullptr},
      {"clusters:4294967295", nullptr},
      {"clusters:", "--layout clusters:C: '' is not a decimal number"},
      {"clusters:-1", "'-1' is not a decimal number"},
      {"clusters:0", "'0' is not a decimal number from 1 to --distinct"},
      {"clusters:4294967296", "from 1 to --distinct"},
      {"clusters", "'clusters' is not one of spread, outlier, clusters:C"},
      {"Spread", "'Spread' is not one of spread"},
  };
  for (const NameCase& row : cases) {
    Choice choice;
    const Problem problem = take_choice("--layout", row.text, layout_names,
                                        cluster_count_range, choice);
    if (row.problem == nullptr) {
      EXPECT_FALSE(problem) << row.text << ": " << problem.text();
      GenerateOptions options;
      // The choice's index is cast straight to Layout, so layout_names must list the names in the
      // order of the enum's values. Reordering one without the other would make the name read back
      // differ from the text.
      options.layout = static_cast<Layout>(choice.index);
      options.clusters = static_cast<std::uint32_t>(choice.number);
      EXPECT_EQ(layout_name(options), row.text);
    } else {
      ASSERT_TRUE(problem) << row.text;
      // Rows give only the telling part of the message, so a search is used in place of an exact
      // comparison.
      EXPECT_NE(problem.text().find(row.problem), std::string::npos)
          << problem.text();
    }
  }
}

// Each of the size inputs must give an image below size that no earlier input gave. That many
// different images fill the whole range, so nothing is missed and no separate check for it is
// needed. The sizes include 1, a power of two (64) and one just past a power of two (4097).
TEST(Permutation, IsABijection) {
  for (const std::uint64_t size :
       {1ULL, 2ULL, 3ULL, 5ULL, 64ULL, 1000ULL, 4097ULL}) {
    const Permutation permutation(size, 17);
    std::vector<bool> hit(static_cast<std::size_t>(size));
    for (std::uint32_t i = 0; i < size; ++i) {
      const std::uint32_t image = permutation(i);
      // Has to stop the test, not just report, because image is the index into hit on the next
      // lines.
      ASSERT_LT(image, size);
      EXPECT_FALSE(hit[image]) << "size " << size << " image " << image;
      hit[image] = true;
    }
  }
}

struct ProblemCase {
  GenerateOptions options;
  const char* problem;  // nullptr: valid
};

TEST(GenerateOptions, ProblemsAreNamed) {
  // Limits are tried from both sides. For 3 distinct values the outlier layout needs 3 + 2 = 5
  // values, so 0 to 4 is accepted and 0 to 3 refused; 3 clusters need 3 + 3 - 1 = 5, with the same
  // outcome. A count of 0 is valid only together with 0 distinct values.
  const ProblemCase cases[] = {
      {make_options(0, 0, 0, UINT32_MAX, Order::random), nullptr},
      {make_options(UINT32_MAX, UINT32_MAX, 0, UINT32_MAX, Order::random),
       nullptr},
      {make_options(10, 2, 7, 8, Order::random), nullptr},
      {make_options(3, 4, 0, UINT32_MAX, Order::random),
       "greater than --count: every distinct value must appear at least "
       "once; found --distinct 4 and --count 3"},
      {make_options(3, 0, 0, UINT32_MAX, Order::random),
       "--distinct is 0 but --count is not: values need at least one "
       "distinct value; found --count 3"},
      {make_options(9, 3, 7, 8, Order::random),
       "number of values in [--min, --max]; found --distinct 3, and [--min, "
       "--max] holds 2 values"},
      {make_options(1, 1, 8, 7, Order::random),
       "--min is greater than --max; found --min 8 and --max 7"},
      {with_layout(make_options(9, 3, 0, 4, Order::random), Layout::outlier),
       nullptr},
      {with_layout(make_options(9, 1, 0, 9, Order::random), Layout::outlier),
       "outlier needs --distinct of at least 2"},
      {with_layout(make_options(9, 3, 0, 3, Order::random), Layout::outlier),
       "outlier needs at least --distinct + 2 values"},
      {with_layout(make_options(9, 3, 0, 4, Order::random), Layout::clusters,
                   3),
       nullptr},
      {with_layout(make_options(9, 3, 0, 3, Order::random), Layout::clusters,
                   3),
       "at least --distinct + C - 1 values"},
      {with_layout(make_options(9, 3, 0, 99, Order::random), Layout::clusters,
                   0),
       "C from 1 to --distinct"},
      {with_layout(make_options(9, 3, 0, 99, Order::random), Layout::clusters,
                   4),
       "C from 1 to --distinct; found clusters:4 with --distinct 3"},
  };
  for (const ProblemCase& row : cases) {
    const Problem problem = generate_options_problem(row.options);
    if (row.problem == nullptr) {
      EXPECT_FALSE(problem) << problem.text();
    } else {
      // Stops at the first row whose problem goes unnoticed, since there would be no message to
      // search; the expected text is printed to identify the row.
      ASSERT_TRUE(problem) << row.problem;
      EXPECT_NE(problem.text().find(row.problem), std::string::npos)
          << problem.text();
    }
  }
}

}  // namespace
