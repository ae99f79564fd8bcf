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

#include "toolkit/system_pages.h"

// Values held in memory until a stream can be written: 4 bytes a value in
// fixed chunks, so growing never copies and never holds the values twice,
// as a doubling vector would. The chunks come straight from the system, on
// huge pages where it has them: a few faults per chunk instead of a
// thousand. Throws ValueStore::Full when a chunk of them cannot be had
// (std::bad_alloc for the first, a 4 KiB one from the heap).
class ValueStore {
 public:
  // Memory ran out: the values the store was to hold, those held before
  // being kept.
  class Full : public std::bad_alloc {
   public:
    explicit Full(std::uint64_t wanted) : wanted_(wanted) {}
    [[nodiscard]] std::uint64_t wanted() const { return wanted_; }
    [[nodiscard]] const char* what() const noexcept override {
      return "no room to hold the values";
    }

   private:
    std::uint64_t wanted_;
  };

  // A huge page's values (2 MiB), which chunks after the first are aligned
  // to and hold a whole number of.
  static constexpr std::size_t page_values = std::size_t{1} << 19;

  void append(std::span<const std::uint32_t> values) {
    const std::uint64_t wanted = size() + values.size();
    while (!values.empty()) {
      if (used_ == room_) {
        next_chunk(wanted);
      }
      const std::size_t take = std::min(values.size(), room_ - used_);
      std::copy_n(values.begin(), take, chunk_data(current_) + used_);
      used_ += take;
      values = values.subspan(take);
    }
  }

  // Makes room for `count` more values, held from now on and written by
  // write_at, so that several threads can fill their own stretches at once.
  // Throws Full when a chunk cannot be had, holding what it held.
  void extend(std::uint64_t count) {
    if (count == 0) {
      return;
    }
    const std::uint64_t last = size() + count - 1;
    const std::size_t chunk = chunk_of(last);
    while (chunks() <= chunk) {
      add_chunk(last + 1);
    }
    current_ = chunk;
    room_ = values_in(chunk);
    used_ = static_cast<std::size_t>(last + 1 - chunk_start(chunk));
  }

  // Writes `values` from `position` on, which extend() made room for; from
  // any thread, beside others writing elsewhere.
  void write_at(std::uint64_t position,
                std::span<const std::uint32_t> values) const {
    each_stretch(position, position + values.size(),
                 [&](std::uint32_t* at, std::size_t count) {
                   std::copy_n(values.begin(), count, at);
                   values = values.subspan(count);
                 });
  }

  // The first position from `position` on where a page of the system's
  // begins (its huge pages where it has them): threads filling stretches
  // that start there each fault their own pages, never waiting on another's
  // fault of the same page.
  [[nodiscard]] static std::uint64_t page_start_from(std::uint64_t position) {
    if (position <= first_values) {
      return first_values;
    }
    const std::uint64_t past = position - first_values;
    return first_values + (past + page_values - 1) / page_values * page_values;
  }

  [[nodiscard]] std::uint64_t size() const {
    return room_ == 0 ? 0 : chunk_start(current_) + used_;
  }

  // Empties the store and keeps its chunks for the values that come next,
  // so that their pages are not had and cleared by the system again.
  void clear() {
    current_ = 0;
    used_ = 0;
    room_ = first_ == nullptr ? 0 : first_values;
  }

  // Calls visit(span) for each stretch of values, in order. The values
  // stay where they are while the store grows, so the spans remain good.
  template <typename Visit>
  void for_each_chunk(Visit&& visit) const {
    for_each_between(0, size(), visit);
  }

  // The same, the spans open to change, for a caller done with the values'
  // order.
  template <typename Visit>
  void for_each_chunk(Visit&& visit) {
    each_stretch(0, size(), [&](std::uint32_t* at, std::size_t count) {
      visit(std::span<std::uint32_t>(at, count));
    });
  }

  // The same for the values from position `from` up to `to`, none of them
  // empty.
  template <typename Visit>
  void for_each_between(std::uint64_t from, std::uint64_t to,
                        Visit&& visit) const {
    each_stretch(from, to, [&](const std::uint32_t* at, std::size_t count) {
      visit(std::span<const std::uint32_t>(at, count));
    });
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
  static constexpr std::uint64_t chunk_start(std::size_t chunk) {
    return chunk == 0
               ? 0
               : first_values + (chunk - 1) * std::uint64_t{chunk_values};
  }
  static constexpr std::size_t chunk_of(std::uint64_t position) {
    return position < first_values
               ? 0
               : 1 + static_cast<std::size_t>((position - first_values) /
                                              chunk_values);
  }

  // Calls visit(at, count) for each chunk's stretch of the positions from
  // `from` up to `to`, in order, none of them empty.
  template <typename Visit>
  void each_stretch(std::uint64_t from, std::uint64_t to,
                    const Visit& visit) const {
    while (from < to) {
      const std::size_t chunk = chunk_of(from);
      const auto offset = static_cast<std::size_t>(from - chunk_start(chunk));
      const auto count = static_cast<std::size_t>(
          std::min<std::uint64_t>(to - from, values_in(chunk) - offset));
      visit(chunk_data(chunk) + offset, count);
      from += count;
    }
  }

  [[nodiscard]] std::size_t chunks() const {
    return first_ == nullptr ? 0 : 1 + pages_.size();
  }
  [[nodiscard]] std::uint32_t* chunk_data(std::size_t chunk) const {
    return chunk == 0 ? first_.get() : pages_[chunk - 1].get();
  }

  // Moves on to the next chunk, kept from before or had now, on the way to
  // holding `wanted` values.
  void next_chunk(std::uint64_t wanted) {
    const std::size_t next = room_ == 0 ? 0 : current_ + 1;
    if (next == chunks()) {
      add_chunk(wanted);
    }
    current_ = next;
    room_ = values_in(next);
    used_ = 0;
  }

  // One more chunk kept, the values held as they were.
  void add_chunk(std::uint64_t wanted) {
    // Only a page chunk is Full: the first chunk's failure is not one of
    // holding values.
    if (first_ == nullptr) {
      first_ = std::make_unique_for_overwrite<std::uint32_t[]>(first_values);
      return;
    }
    try {
      SystemPages<std::uint32_t> chunk(chunk_values);
      if (!chunk) {
        throw std::bad_alloc();
      }
      pages_.push_back(std::move(chunk));  // given back if this throws
    } catch (const std::bad_alloc&) {
      throw Full(wanted);
    }
  }

  std::unique_ptr<std::uint32_t[]> first_;         // the first chunk
  std::vector<SystemPages<std::uint32_t>> pages_;  // the chunks after it
  std::size_t current_ = 0;  // the chunk being filled, when there is one
  std::size_t used_ = 0;
  std::size_t room_ = 0;  // the current chunk's values; 0: none yet
};
