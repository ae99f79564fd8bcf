// ValueStore: values kept in order across its chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "text_codec/value_store.h"

namespace {

TEST(ValueStore, KeepsOrderAcrossChunks) {
  // The small first chunk, three more and a bit.
  auto value_at = [](std::uint32_t i) {
    return static_cast<std::uint32_t>(std::uint64_t{i} * 7919 % 1'000'003);
  };
  ValueStore store;
  const std::uint32_t total = 3'500'000;
  // Filled both ways, each across a chunk's end: one at a time, and by
  // spans.
  const std::uint32_t appended = 1'200'000;
  for (std::uint32_t i = 0; i < appended; ++i) {
    store.push_back(value_at(i));
  }
  std::vector<std::uint32_t> span;
  for (std::uint32_t i = appended; i < total; ++i) {
    span.push_back(value_at(i));
  }
  store.append(span);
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
  EXPECT_EQ(position, total + 1);
}

}  // namespace
