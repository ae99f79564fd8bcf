// RangeEstimator on a table of value sequences, and starting over.
#include "src/range_estimator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The expected estimate is the smaller of two numbers: how many values there are, and how wide
// their range is, maximum - minimum + 1. {10, 20, 30} spans 21 but holds 3 values, giving 3; {3,
// 4, 5, 4, 3, 4} holds 6 values but spans 3, also giving 3.
struct Case {
  const char* name;
  std::vector<std::uint32_t> values;
  double expected;
};

class RangeEstimatorCases : public testing::TestWithParam<Case> {};

TEST_P(RangeEstimatorCases, Estimate) {
  RangeEstimator estimator;
  estimator.start(static_cast<std::uint32_t>(GetParam().values.size()));
  for (const std::uint32_t value : GetParam().values) {
    estimator.add(value);
  }
  // Exact comparison of doubles is sound here, since whole numbers of this size have exact double
  // representations.
  EXPECT_EQ(estimator.estimate(), GetParam().expected);
}

std::vector<std::uint32_t> many_same(std::size_t count, std::uint32_t value) {
  return std::vector<std::uint32_t>(count, value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RangeEstimatorCases,
    testing::Values(
        Case{"nothing_added", {}, 0}, Case{"single_zero", {0}, 1},
        Case{"single_max", {UINT32_MAX}, 1},
        Case{"same_small_value", many_same(7, 268'435'455), 1},
        Case{"spread_values", {10, 20, 30}, 3},
        Case{"narrow_range_repeats", {3, 4, 5, 4, 3, 4}, 3},
        // Every value above 0x0FFFFFFF: the least value must still be found.
        Case{"same_large_value", many_same(5, 300'000'000), 1},
        Case{"just_above_0x0fffffff_twice", many_same(2, 268'435'456), 1},
        Case{"two_above_0x0fffffff", {268'435'456, 268'435'457}, 2},
        // The full range is 2^32 wide; it must not wrap to 0.
        Case{"zero_and_max", {0, UINT32_MAX}, 2},
        Case{"zero_max_and_between", {UINT32_MAX, 7, 0, 7}, 4},
        Case{"top_of_range", {UINT32_MAX, UINT32_MAX - 1, UINT32_MAX}, 2}),
    [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

// The first round leaves the widest possible range behind, so a minimum or maximum that survived
// the second start would turn the final estimate into something other than 1.
TEST(RangeEstimator, StartOverForgetsEarlierValues) {
  RangeEstimator estimator;
  estimator.start(3);
  estimator.add(0);
  estimator.add(UINT32_MAX);
  estimator.add(42);
  estimator.start(0);
  EXPECT_EQ(estimator.estimate(), 0);
  // A value added after start(0) still counts: the number given to start does not cap what add
  // takes.
  estimator.add(9);
  EXPECT_EQ(estimator.estimate(), 1);
}

}  // namespace
