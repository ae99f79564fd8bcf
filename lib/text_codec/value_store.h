// ValueStore: values kept in order, in large chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "toolkit/tool_platform.h"

// Values held in memory until a stream can be written: 4 bytes a value in
// fixed chunks, so growing never copies and never holds the values twice,
// as a doubling vector would. The chunks come straight from the system, on
// huge pages where it has them: a few faults per chunk instead of a
// thousand. Throws std::bad_alloc when a chunk cannot be had.
class ValueStore {
 public:
  void push_back(std::uint32_t value) {
    if (used_ == room_) {
      add_chunk();
    }
    chunks_.back().get()[used_++] = value;
  }

  void append(std::span<const std::uint32_t> values) {
    while (!values.empty()) {
      if (used_ == room_) {
        add_chunk();
      }
      const std::size_t take = std::min(values.size(), room_ - used_);
      std::copy_n(values.begin(), take, chunks_.back().get() + used_);
      used_ += take;
      values = values.subspan(take);
    }
  }

  [[nodiscard]] std::uint64_t size() const {
    if (chunks_.size() < 2) {
      return used_;
    }
    return first_values + (chunks_.size() - 2) * std::uint64_t{chunk_values} +
           used_;
  }

  // Calls visit(span) for each stretch of values, in order. The values
  // stay where they are while the store grows, so the spans remain good.
  template <typename Visit>
  void for_each_chunk(Visit&& visit) const {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      const std::size_t size = i + 1 == chunks_.size() ? used_ : values_in(i);
      if (size > 0) {
        visit(std::span<const std::uint32_t>(chunks_[i].get(), size));
      }
    }
  }

 private:
  // 4 MiB a chunk: at most that much is ever allocated and unused. The
  // first is a page (4 KiB) from the heap, so that a short text costs no system
  // call and no 2 MiB page zeroed.
  static constexpr std::size_t chunk_values = std::size_t{1} << 20;
  static constexpr std::size_t first_values = std::size_t{1} << 10;

  static constexpr std::size_t values_in(std::size_t chunk) {
    return chunk == 0 ? first_values : chunk_values;
  }

  struct GiveBack {
    bool pages;  // from allocate_pages(), not the heap
    void operator()(std::uint32_t* chunk) const {
      if (pages) {
        tool_platform::release_pages(chunk,
                                     chunk_values * sizeof(std::uint32_t));
      } else {
        delete[] chunk;
      }
    }
  };

  void add_chunk() {
    const bool first = chunks_.empty();
    std::unique_ptr<std::uint32_t, GiveBack> chunk(
        first ? new std::uint32_t[first_values]
              : static_cast<std::uint32_t*>(tool_platform::allocate_pages(
                    chunk_values * sizeof(std::uint32_t))),
        GiveBack{!first});
    if (chunk == nullptr) {
      throw std::bad_alloc();
    }
    chunks_.push_back(std::move(chunk));  // given back if this throws
    room_ = values_in(chunks_.size() - 1);
    used_ = 0;
  }

  std::vector<std::unique_ptr<std::uint32_t, GiveBack>> chunks_;
  std::size_t used_ = 0;
  std::size_t room_ = 0;  // the last chunk's values
};
