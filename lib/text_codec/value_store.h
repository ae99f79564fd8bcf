// ValueStore: values kept in order, in large chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "tool_platform.h"

// Values held in memory until a stream can be written: 4 bytes a value in
// fixed chunks, so growing never copies and never holds the values twice,
// as a doubling vector would. The chunks come straight from the system, on
// huge pages where it has them: a few faults per chunk instead of a
// thousand. Throws std::bad_alloc when a chunk cannot be had.
class ValueStore {
 public:
  void push_back(std::uint32_t value) {
    if (used_ == chunk_values) {
      add_chunk();
    }
    chunks_.back().get()[used_++] = value;
  }

  void append(std::span<const std::uint32_t> values) {
    while (!values.empty()) {
      if (used_ == chunk_values) {
        add_chunk();
      }
      const std::size_t take = std::min(values.size(), chunk_values - used_);
      std::copy_n(values.begin(), take, chunks_.back().get() + used_);
      used_ += take;
      values = values.subspan(take);
    }
  }

  [[nodiscard]] std::uint64_t size() const {
    if (chunks_.empty()) {
      return 0;
    }
    return (chunks_.size() - 1) * std::uint64_t{chunk_values} + used_;
  }

  // Calls visit(span) for each stretch of values, in order, from the
  // value at `first` on. The values stay where they are while the store
  // grows, so the spans remain good.
  template <typename Visit>
  void for_each_chunk(Visit&& visit, std::uint64_t first = 0) const {
    for (auto i = static_cast<std::size_t>(first / chunk_values);
         i < chunks_.size(); ++i) {
      const std::size_t size = i + 1 == chunks_.size() ? used_ : chunk_values;
      const std::size_t skip =
          i == first / chunk_values
              ? static_cast<std::size_t>(first % chunk_values)
              : 0;
      if (skip < size) {
        visit(std::span<const std::uint32_t>(chunks_[i].get() + skip,
                                             size - skip));
      }
    }
  }

 private:
  // 4 MiB a chunk: at most that much is ever allocated and unused.
  static constexpr std::size_t chunk_values = std::size_t{1} << 20;
  static constexpr std::size_t chunk_bytes = chunk_values * 4;

  struct GiveBack {
    void operator()(std::uint32_t* chunk) const {
      tool_platform::release_pages(chunk, chunk_bytes);
    }
  };

  void add_chunk() {
    auto* chunk =
        static_cast<std::uint32_t*>(tool_platform::allocate_pages(chunk_bytes));
    if (chunk == nullptr) {
      throw std::bad_alloc();
    }
    chunks_.emplace_back(chunk);
    used_ = 0;
  }

  std::vector<std::unique_ptr<std::uint32_t, GiveBack>> chunks_;
  std::size_t used_ = chunk_values;
};
