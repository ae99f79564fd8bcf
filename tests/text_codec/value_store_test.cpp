// ValueStore: values kept in order across its chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "text_codec/value_store.h"

namespace {

void push(ValueStore& store, std::uint32_t value) {
  store.append(std::span(&value, 1));
}

TEST(ValueStore, KeepsOrderAcrossChunks) {
  // The small first chunk, three more and a bit.
  auto value_at = [](std::uint32_t i) {
    return static_cast<std::uint32_t>(std::uint64_t{i} * 7919 % 1'000'003);
  };
  ValueStore store;
  const std::uint32_t total = 3'500'000;
  // Filled both ways, each across a chunk's end: a value at a time, and
  // by spans.
  const std::uint32_t appended = 1'200'000;
  for (std::uint32_t i = 0; i < appended; ++i) {
    push(store, value_at(i));
  }
  std::vector<std::uint32_t> span;
  for (std::uint32_t i = appended; i < total; ++i) {
    span.push_back(value_at(i));
  }
  store.append(span);
  push(store, UINT32_MAX);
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
  EXPECT_EQ(position, total + 1);
}

// A stretch between any two positions, within a chunk or across several,
// is visited whole and in order, in spans that are never empty.
TEST(ValueStore, VisitsAnyStretchBetweenTwoPositions) {
  ValueStore store;
  const std::uint32_t total = 2'200'000;  // the first chunk and three more
  for (std::uint32_t i = 0; i < total; ++i) {
    push(store, i);
  }
  const std::uint64_t edges[][2] = {
      {0, 0},        {0, 1},           {5, 1024},          {1023, 1025},
      {1024, 1024},  {100, 1'049'600}, {1'049'599, total}, {7, total},
      {total, total}};
  for (const auto& [from, to] : edges) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    std::uint64_t next = from;
    bool in_order = true;
    bool any_empty = false;
    store.for_each_between(from, to, [&](std::span<const std::uint32_t> some) {
      any_empty = any_empty || some.empty();
      for (const std::uint32_t value : some) {
        in_order = in_order && value == next++;
      }
    });
    EXPECT_TRUE(in_order);
    EXPECT_FALSE(any_empty);
    EXPECT_EQ(next, to);
  }
}

// Stretches written from several threads at once, each starting where a
// page does, land where they belong across the chunks; emptied, the store
// takes new values in the chunks it kept.
TEST(ValueStore, TakesStretchesWrittenSideBySideAndIsRefilledAfterClear) {
  auto value_at = [](std::uint64_t i) {
    return static_cast<std::uint32_t>(i * 2654435761U);
  };
  ValueStore store;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    push(store, value_at(i));
  }
  const std::uint64_t base = store.size();
  const std::uint64_t count = 2'600'000;  // into a fourth chunk
  store.extend(count);
  ASSERT_EQ(store.size(), base + count);
  std::vector<std::uint64_t> starts = {base};
  for (std::uint64_t at = ValueStore::page_start_from(base + 1);
       at < base + count; at = ValueStore::page_start_from(at + 1)) {
    starts.push_back(at);
  }
  starts.push_back(base + count);
  ASSERT_GT(starts.size(), 4U);
  std::vector<std::thread> writers;
  for (std::size_t s = 0; s + 1 < starts.size(); ++s) {
    writers.emplace_back([&, s] {
      std::vector<std::uint32_t> stretch;
      for (std::uint64_t i = starts[s]; i < starts[s + 1]; ++i) {
        stretch.push_back(value_at(i));
      }
      store.write_at(starts[s], stretch);
    });
  }
  for (std::thread& writer : writers) {
    writer.join();
  }
  push(store, 7);
  std::uint64_t position = 0;
  bool in_order = true;
  store.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
    for (const std::uint32_t value : chunk) {
      in_order = in_order &&
                 value == (position < base + count ? value_at(position) : 7U);
      ++position;
    }
  });
  EXPECT_TRUE(in_order);
  EXPECT_EQ(position, base + count + 1);

  store.clear();
  EXPECT_EQ(store.size(), 0U);
  const std::vector<std::uint32_t> again = {3, 1, 4, 1, 5};
  store.append(again);
  std::vector<std::uint32_t> seen;
  store.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
    seen.insert(seen.end(), chunk.begin(), chunk.end());
  });
  EXPECT_EQ(seen, again);
}

}  // namespace
