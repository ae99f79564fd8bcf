/*
 * Checks seeded stream generation, the index permutation, the option checks, the distinct counter
 * and the chunked value store against exact expected results. The parameterised suite makes each
 * stream whole from a table row, then holds separately filled stretches and the ordering rules
 * against that copy. The other tests keep their own data, so no test depends on another having
 * run; the generator and option tests share one helper that builds their settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "distinct_counter.h"
#include "value_generator.h"
#include "value_store.h"

namespace {

// The vector's size tells fill() how many values to make, starting at position 0; a count of 0
// gives an empty vector.
std::vector<std::uint32_t> generate_all(const GenerateOptions& options) {
  std::vector<std::uint32_t> values(options.count);
  ValueGenerator(options).fill(0, values);
  return values;
}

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
  EXPECT_EQ(distinct.size(), options.distinct);
  // An empty set has no first or last element to dereference.
  if (!values.empty()) {
    EXPECT_GE(*distinct.begin(), options.minimum);
    EXPECT_LE(*distinct.rbegin(), options.maximum);
  }

  // One generator fills all the stretches, so a result that depended on earlier fill() calls
  // rather than on position would show up here.
  const ValueGenerator generator(options);
  // For a count of 10007 the starts are 1, 3335 and 10006. For a count of 1 they are 1, 0 and 0,
  // and the check below drops the 1, which lies past the end.
  for (const std::uint32_t first : {1U, options.count / 3, options.count - 1}) {
    if (first >= options.count) {
      continue;
    }
    // Capped by what is left, so the comparison never runs past the end of the whole stream: from
    // 10006 of 10007 the stretch is a single value.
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
    // Only changes of value matter. For 7 7 3 7, the step to 3 marks 7 finished, and the step back
    // to 7 then finds it there and fails.
    for (std::size_t i = 1; i < values.size(); ++i) {
      if (values[i] != values[i - 1]) {
        EXPECT_TRUE(finished.insert(values[i - 1]).second);
        EXPECT_EQ(finished.count(values[i]), 0U) << "at " << i;
      }
    }
  }
}

// The seed comes last here so that it can default to 0, but it sits before the order in the
// struct; the braces below follow the struct.
GenerateOptions make_options(std::uint32_t count, std::uint32_t distinct,
                             std::uint32_t minimum, std::uint32_t maximum,
                             Order order, std::uint64_t seed = 0) {
  return {count, distinct, minimum, maximum, seed, order};
}

// Several rows sit on a boundary: 100 to 115 holds exactly the 16 values asked for, and the top
// three 32-bit values leave no room for an offset to overflow.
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
                    make_options(999, 999, 0, 998, Order::runs)}),
    [](const testing::TestParamInfo<OptionsCase>& row) {
      // Becomes part of the test's name, so each row needs a unique one made of letters, digits
      // and underscores.
      return row.param.name;
    });

TEST(GeneratedStreams, SeedChangesTheValuesButNotTheirNumber) {
  const auto a =
      generate_all(make_options(1000, 10, 0, UINT32_MAX, Order::random, 1));
  const auto b =
      generate_all(make_options(1000, 10, 0, UINT32_MAX, Order::random, 2));
  EXPECT_NE(a, b);
  EXPECT_EQ(std::set(b.begin(), b.end()).size(), 10U);
}

// As many images as inputs, each below the size and none repeated, means that every position is
// hit once.
TEST(Permutation, IsABijection) {
  for (const std::uint64_t size :
       {1ULL, 2ULL, 3ULL, 5ULL, 64ULL, 1000ULL, 4097ULL}) {
    const Permutation permutation(size, 17);
    std::vector<bool> hit(static_cast<std::size_t>(size));
    for (std::uint32_t i = 0; i < size; ++i) {
      const std::uint32_t image = permutation(i);
      // Must stop the test on failure, since the image indexes the vector next.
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
  // The range 7 to 8 holds two values, so asking for 2 distinct is valid and asking for 3 is not.
  // An empty stream with 0 distinct values is valid too.
  const ProblemCase cases[] = {
      {make_options(0, 0, 0, UINT32_MAX, Order::random), nullptr},
      {make_options(UINT32_MAX, UINT32_MAX, 0, UINT32_MAX, Order::random),
       nullptr},
      {make_options(10, 2, 7, 8, Order::random), nullptr},
      {make_options(3, 4, 0, UINT32_MAX, Order::random),
       "greater than --count"},
      {make_options(3, 0, 0, UINT32_MAX, Order::random), "--distinct is 0"},
      {make_options(9, 3, 7, 8, Order::random),
       "number of values in [--min, --max]"},
      {make_options(1, 1, 8, 7, Order::random), "--min is greater than --max"},
  };
  for (const ProblemCase& row : cases) {
    const char* problem = generate_options_problem(row.options);
    if (row.problem == nullptr) {
      EXPECT_EQ(problem, nullptr) << problem;
    } else {
      // Ends the test on null, which std::string below cannot be built from.
      ASSERT_NE(problem, nullptr) << row.problem;
      EXPECT_NE(std::string(problem).find(row.problem), std::string::npos)
          << problem;
    }
  }
}

TEST(DistinctCounter, CountsExactlyInListAndBitmapModes) {
  DistinctCounter few;
  for (const std::uint32_t value : {5U, 0U, UINT32_MAX, 5U, 0U}) {
    few.add(value);
  }
  EXPECT_EQ(few.count(), 3U);

  // Past the list's limit the counter moves to a bitmap; values added
  // before and after the move must count once each.
  DistinctCounter many;
  const std::uint32_t total = 5'000'000;
  for (std::uint32_t i = 0; i < total; ++i) {
    // The largest product, 2,999,999 * 1429 = 4,286,998,571, still fits in 32 bits, so no two
    // products coincide by wrapping. The last 2 million additions repeat the first 2 million.
    many.add((i % 3'000'000U) * 1429U);  // 3 million distinct values
  }
  many.add(UINT32_MAX);
  EXPECT_EQ(many.count(), 3'000'001U);
}

TEST(ValueStore, KeepsOrderAndCountsDistinctAcrossChunks) {
  // Three chunks and a bit. i * 7919 mod the prime 1,000,003 takes every
  // residue once per 1,000,003 positions, so each value recurs in other
  // chunks and there are exactly 1,000,003 of them.
  auto value_at = [](std::uint32_t i) {
    // Widened first, because the product passes 32 bits long before the last position.
    return static_cast<std::uint32_t>(std::uint64_t{i} * 7919 % 1'000'003);
  };
  ValueStore store;
  const std::uint32_t total = 3'500'000;
  for (std::uint32_t i = 0; i < total; ++i) {
    store.push_back(value_at(i));
  }
  store.push_back(UINT32_MAX);
  EXPECT_EQ(store.size(), total + 1);

  std::uint32_t position = 0;
  bool in_order = true;
  store.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
    for (const std::uint32_t value : chunk) {
      const std::uint32_t expected =
          position < total ? value_at(position) : UINT32_MAX;
      in_order = in_order && value == expected;
      ++position;
    }
  });
  EXPECT_TRUE(in_order);
  // Catches a walk that ends early or visits no chunk, which would leave in_order true.
  EXPECT_EQ(position, total + 1);
  // The 1,000,003 residues plus UINT32_MAX, which is above them all.
  EXPECT_EQ(store.sort_and_count_distinct(), 1'000'004U);

  EXPECT_EQ(ValueStore().sort_and_count_distinct(), 0U);
}

}  // namespace
