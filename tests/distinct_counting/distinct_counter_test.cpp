// The distinct counter and the held groups against a plain model, in every
// mode and thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "distinct_counting/distinct_counter.h"
#include "distinct_counting/held_groups.h"
#include "test_support.h"

namespace {

// The plain model: sort, drop repeats, count.
std::uint64_t model_distinct(std::vector<std::uint32_t> values) {
  std::sort(values.begin(), values.end());
  return static_cast<std::uint64_t>(std::unique(values.begin(), values.end()) -
                                    values.begin());
}

// Values that stress the bitmap: repeats within and across blocks, values
// on both sides of every point where two regions meet (the multiples of
// 2^20, the smallest regions), so a value grouped into the wrong region
// shows, and many on both
// sides of the multiples of 2^29, where the threads' parts meet, so a bit
// lost between threads shows.
std::vector<std::uint32_t> awkward_values(std::size_t count) {
  std::vector<std::uint32_t> values;
  std::mt19937 random(7);
  for (std::uint64_t split = std::uint64_t{1} << 20;
       split < (std::uint64_t{1} << 32); split += std::uint64_t{1} << 20) {
    for (const std::uint64_t value : {split - 1, split, split + 64}) {
      values.push_back(static_cast<std::uint32_t>(value));
    }
  }
  for (std::uint64_t split = 0; split <= (std::uint64_t{1} << 32);
       split += std::uint64_t{1} << 29) {
    for (std::uint64_t delta = 0; delta < 130; ++delta) {
      for (const std::uint64_t value : {split + delta - 65, split - delta}) {
        if (value <= UINT32_MAX) {
          values.push_back(static_cast<std::uint32_t>(value));
        }
      }
    }
  }
  while (values.size() < count) {
    const auto r = static_cast<std::uint32_t>(random());
    // A third anywhere, a third in a narrow range, a third repeated.
    values.push_back(r % 3 == 0   ? r
                     : r % 3 == 1 ? 1'000'000 + r % 50'000
                                  : values[r % values.size()]);
  }
  return values;
}

struct CounterCase {
  const char* name;
  std::size_t values;
  std::vector<std::size_t> pieces;  // lengths of the spans, cycling
};

void PrintTo(const CounterCase& row, std::ostream* out) { *out << row.name; }

// Each row on each thread count is its own test: under ThreadSanitizer a
// row's counters fault the shadow of a 512 MiB bitmap apiece, a minute or
// more for a row on every thread count in one.
class DistinctCounterAgainstModel
    : public testing::TestWithParam<std::tuple<CounterCase, unsigned>> {};

TEST_P(DistinctCounterAgainstModel, CountsLikeThePlainModel) {
  const auto& [row, threads] = GetParam();
  const std::vector<std::uint32_t> values = awkward_values(row.values);
  const std::uint64_t expected = model_distinct(values);
  std::vector<std::span<const std::uint32_t>> pieces;
  for (std::size_t at = 0, piece = 0; at < values.size(); ++piece) {
    const std::size_t size =
        std::min(row.pieces[piece % row.pieces.size()], values.size() - at);
    pieces.push_back(std::span(values).subspan(at, size));
    at += size;
  }
  DistinctCounter counter(threads);
  for (const std::span<const std::uint32_t> piece : pieces) {
    ASSERT_FALSE(counter.add(piece));
  }
  std::uint64_t distinct = 0;
  ASSERT_FALSE(counter.count(distinct));
  EXPECT_EQ(distinct, expected);
  // Told how many come first: kept as low halves; told too many; told
  // too few, so that those kept go into the bitmap part way (those two
  // on one thread, marking in turn, and on three, marking beside).
  for (const std::uint64_t told :
       {std::uint64_t{values.size()}, std::uint64_t{values.size()} * 3 + 7,
        std::uint64_t{values.size()} / 2}) {
    if (told != values.size() && threads != 1 && threads != 3) {
      continue;
    }
    SCOPED_TRACE(told);
    DistinctCounter expecting(threads);
    expecting.expect(told);
    for (const std::span<const std::uint32_t> piece : pieces) {
      ASSERT_FALSE(expecting.add(piece));
    }
    std::uint64_t expected_distinct = 0;
    ASSERT_FALSE(expecting.count(expected_distinct));
    EXPECT_EQ(expected_distinct, expected);
  }
  // Held: a copy grouped in place, in spans cut as the pieces are, all
  // at the end, or span by span as each is done with (as encode writes).
  for (const bool stepwise : {false, true}) {
    SCOPED_TRACE(stepwise ? "grouped span by span" : "grouped at the end");
    std::vector<std::uint32_t> held = values;
    std::vector<std::span<std::uint32_t>> spans;
    spans.reserve(pieces.size());
    for (const std::span<const std::uint32_t> piece : pieces) {
      spans.push_back(std::span(held).subspan(
          static_cast<std::size_t>(piece.data() - values.data()),
          piece.size()));
    }
    HeldGroups groups(spans, threads);
    if (stepwise) {
      std::uint64_t done = 0;
      for (const std::span<std::uint32_t> span : spans) {
        groups.group_within(done += span.size());
      }
    }
    EXPECT_EQ(groups.count(), expected);
    std::sort(held.begin(), held.end());
    std::vector<std::uint32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(held, sorted) << "grouping in place lost or made up a value";
  }
}

const std::size_t block = DistinctCounter::block_capacity();

INSTANTIATE_TEST_SUITE_P(
    Table, DistinctCounterAgainstModel,
    testing::Combine(
        testing::Values(
            CounterCase{"nothing", 0, {1}},
            CounterCase{"one_block_exactly", block, {block}},
            CounterCase{"one_past_a_block", block + 1, {block + 1}},
            CounterCase{
                "awkward_pieces", 3 * block + 12345, {1, 7, block - 3, 999}},
            CounterCase{"one_at_a_time_across_blocks", 2 * block + 1, {1}},
            // Past the first block the values are marked in blocks of 2^22:
            // one whole, and three values into the next.
            CounterCase{"across_marking_blocks",
                        block + (std::size_t{1} << 22) + 3,
                        {block / 3, 1, std::size_t{1} << 21}}),
        testing::Values(1U, 2U, 3U, 8U)),
    [](const testing::TestParamInfo<std::tuple<CounterCase, unsigned>>& row) {
      const unsigned threads = std::get<1>(row.param);
      return std::string(std::get<0>(row.param).name) + "_on_" +
             std::to_string(threads) + (threads == 1 ? "_thread" : "_threads");
    });

TEST(DistinctCounter, ReadsEncodedValues) {
  const std::vector<std::uint32_t> values = awkward_values(block + 5000);
  test_support::Bytes bytes;
  for (const std::uint32_t value : values) {
    test_support::append_u32(bytes, value);
  }
  DistinctCounter counter(4);
  // Pieces that do not divide the block.
  for (std::size_t at = 0; at < values.size(); at += 100'003) {
    ASSERT_FALSE(counter.add_encoded(
        bytes.data() + 4 * at,
        std::min<std::size_t>(100'003, values.size() - at)));
  }
  std::uint64_t distinct = 0;
  ASSERT_FALSE(counter.count(distinct));
  EXPECT_EQ(distinct, model_distinct(values));
}

}  // namespace
