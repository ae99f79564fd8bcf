// ValueStore: values kept in order across its chunks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text_codec/part_values.h"
#include "text_codec/value_store.h"

namespace {

void push(ValueStore& store, std::uint32_t value) {
  store.append(std::span(&value, 1));
}

// From and to.
using Edges = std::array<std::uint64_t, 2>;

// Each stretch between two positions is visited whole and in order, in
// spans that are never empty; value_at(position) is the value held there.
template <typename ValueAt>
void expect_stretches(const ValueStore& store, const std::vector<Edges>& edges,
                      const ValueAt& value_at) {
  for (const auto& [from, to] : edges) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    std::uint64_t at = from;
    bool in_order = true;
    bool any_empty = false;
    store.for_each_between(from, to, [&](std::span<const std::uint32_t> some) {
      any_empty = any_empty || some.empty();
      for (const std::uint32_t value : some) {
        in_order = in_order && value == value_at(at++);
      }
    });
    EXPECT_TRUE(in_order);
    EXPECT_FALSE(any_empty);
    EXPECT_EQ(at, to);
  }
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
  const std::vector<Edges> edges = {
      {0, 0},        {0, 1},           {5, 1024},          {1023, 1025},
      {1024, 1024},  {100, 1'049'600}, {1'049'599, total}, {7, total},
      {total, total}};
  expect_stretches(store, edges, [](std::uint64_t at) { return at; });
}

std::vector<std::uint32_t> held(const ValueStore& store) {
  std::vector<std::uint32_t> values;
  store.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
    values.insert(values.end(), chunk.begin(), chunk.end());
  });
  return values;
}

PartValues part_of(std::uint32_t first, std::size_t count, std::size_t room) {
  PartValues part;
  part.make_room(room);
  std::vector<std::uint32_t> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = first + static_cast<std::uint32_t>(i);
  }
  part.append(values);
  return part;
}

// Parts taken over lie in order among the values appended around them,
// what is appended after a part going into the rest of its room and past
// it; a stretch between any two positions is visited whole across them;
// emptied, the store takes new values in the chunks it kept.
TEST(ValueStore, HoldsAdoptedPartsInOrderAndIsRefilledAfterClear) {
  ValueStore store;
  std::vector<std::uint32_t> expected;
  std::uint32_t next = 0;
  auto append = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      push(store, next);
      expected.push_back(next++);
    }
  };
  auto adopt = [&](std::size_t count, std::size_t room) {
    store.adopt(part_of(next, count, room));
    for (std::size_t i = 0; i < count; ++i) {
      expected.push_back(next++);
    }
  };
  append(1000);
  adopt(600'000, 3'000'000);  // a room from the system, trimmed
  append(5000);               // past what it keeps of its room
  adopt(0, 10);
  adopt(100, 200);  // a heap room, kept whole
  append(150);
  adopt(700'000, 700'000);  // full
  append(3);
  ASSERT_EQ(store.size(), expected.size());
  EXPECT_EQ(held(store), expected);

  const std::uint64_t size = store.size();
  const std::vector<Edges> edges = {
      {0, 1000},          {999, 1001},     {1000, 601'000}, {600'999, 606'001},
      {606'050, 606'180}, {606'249, size}, {5, size},       {size, size}};
  expect_stretches(store, edges, [&](std::uint64_t at) {
    return expected.at(static_cast<std::size_t>(at));
  });

  store.clear();
  EXPECT_EQ(store.size(), 0U);
  expected.clear();
  append(2'000'000);  // the chunks kept, and one more
  adopt(10, 20);
  append(1);
  EXPECT_EQ(held(store), expected);
}

// A room had from the system gives back what it holds past its values and
// the spare asked for; one from the heap stays as it is. A room large
// enough is kept, its values dropped.
TEST(PartValues, TrimsARoomFromTheSystemOnly) {
  PartValues pages = part_of(7, 10'000, 1'000'000);
  pages.trim(4096);
  EXPECT_EQ(pages.room(), 14'096U);
  ASSERT_EQ(pages.size(), 10'000U);
  EXPECT_EQ(pages.values().front(), 7U);
  EXPECT_EQ(pages.values().back(), 10'006U);

  PartValues heap = part_of(0, 10, 1000);
  heap.trim(5);
  EXPECT_EQ(heap.room(), 1000U);

  std::uint32_t* const before = heap.data();
  heap.make_room(900);
  EXPECT_EQ(heap.size(), 0U);
  EXPECT_EQ(heap.data(), before);
}

}  // namespace
