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

#include "text_codec/part_values.h"
#include "toolkit/system_pages.h"

// Values held in memory until a stream can be written: 4 bytes a value in
// chunks, so growing never copies and never holds the values twice, as a
// doubling vector would. A chunk is either had from the system, on huge
// pages where it has them (a few faults per chunk instead of a thousand),
// or a parser thread's values taken over where they lie (adopt), so that a
// block read in parts is never copied. Throws ValueStore::Full when a
// chunk for them cannot be had (std::bad_alloc for the first, a 4 KiB one
// from the heap).
class ValueStore {
 public:
  // Memory ran out: the values the store was to hold, or held when the
  // room for more could not be had, those held being kept.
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

  void append(std::span<const std::uint32_t> values) {
    const std::uint64_t wanted = size_ + values.size();
    while (!values.empty()) {
      if (chunks_.empty() || chunks_.back().used == chunks_.back().room) {
        add_chunk(wanted);
      }
      Chunk& chunk = chunks_.back();
      const std::size_t take = std::min(values.size(), chunk.room - chunk.used);
      std::copy_n(values.begin(), take, chunk.data + chunk.used);
      chunk.used += take;
      size_ += take;
      values = values.subspan(take);
    }
  }

  // Holds `part`'s values, after those held, where they lie: a chunk of its
  // own, whose room past them but for a few pages is given back, what is
  // appended next going there first (a block's first line, a part's
  // tail). Throws std::bad_alloc, `part` as it was, when the chunk cannot
  // be listed.
  void adopt(PartValues&& part) {
    if (part.empty()) {
      return;
    }
    part.trim(adopted_spare);
    parts_.push_back(std::move(part));
    try {
      const PartValues& kept = parts_.back();
      chunks_.push_back({kept.data(), kept.size(), kept.room(), size_});
    } catch (const std::bad_alloc&) {
      part = std::move(parts_.back());
      parts_.pop_back();
      throw;
    }
    size_ += chunks_.back().used;
  }

  [[nodiscard]] std::uint64_t size() const { return size_; }

  // Empties the store and keeps the chunks it had from the system for the
  // values that come next, so that their pages are not had and cleared by
  // the system again; the parts it took are given back.
  void clear() {
    chunks_.clear();
    parts_.clear();
    pages_used_ = 0;
    first_used_ = false;
    size_ = 0;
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
    for (const Chunk& chunk : chunks_) {
      if (chunk.used > 0) {
        visit(std::span<std::uint32_t>(chunk.data, chunk.used));
      }
    }
  }

  // The same for the values from position `from` up to `to`, none of them
  // empty.
  template <typename Visit>
  void for_each_between(std::uint64_t from, std::uint64_t to,
                        Visit&& visit) const {
    if (from >= to) {
      return;
    }
    // The last chunk that starts at or before `from`, and those after.
    auto chunk = std::upper_bound(
        chunks_.begin(), chunks_.end(), from,
        [](std::uint64_t at, const Chunk& some) { return at < some.start; });
    for (--chunk; from < to; ++chunk) {
      const auto offset = static_cast<std::size_t>(from - chunk->start);
      if (offset < chunk->used) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(to - from, chunk->used - offset));
        visit(std::span<const std::uint32_t>(chunk->data + offset, count));
        from += count;
      }
    }
  }

 private:
  // 4 MiB a chunk had from the system: at most that much is ever allocated
  // and unused. The first is a page (4 KiB) from the heap, so that a short
  // text costs no system call and no 2 MiB page zeroed.
  static constexpr std::size_t chunk_values = std::size_t{1} << 20;
  static constexpr std::size_t first_values = std::size_t{1} << 10;
  // The room an adopted part keeps past its values: 16 KiB, a line or a
  // tail's, which would otherwise start a chunk had from the system.
  static constexpr std::size_t adopted_spare = std::size_t{1} << 12;

  struct Chunk {
    std::uint32_t* data;
    std::size_t used;
    std::size_t room;
    std::uint64_t start;  // the position of its first value
  };

  // One more chunk to fill, the values held as they were: the first, or
  // one had from the system, kept from before clear() or had now.
  void add_chunk(std::uint64_t wanted) {
    // Only a page chunk is Full: the first chunk's failure is not one of
    // holding values.
    if (!first_used_) {
      if (first_ == nullptr) {
        first_ = std::make_unique_for_overwrite<std::uint32_t[]>(first_values);
      }
      chunks_.push_back({first_.get(), 0, first_values, size_});
      first_used_ = true;
      return;
    }
    try {
      if (pages_used_ == pages_.size()) {
        SystemPages<std::uint32_t> chunk(chunk_values);
        if (!chunk) {
          throw std::bad_alloc();
        }
        pages_.push_back(std::move(chunk));  // given back if this throws
      }
      chunks_.push_back({pages_[pages_used_].get(), 0, chunk_values, size_});
      ++pages_used_;
    } catch (const std::bad_alloc&) {
      throw Full(wanted);
    }
  }

  std::vector<Chunk> chunks_;  // in order
  std::uint64_t size_ = 0;
  std::unique_ptr<std::uint32_t[]> first_;  // the first chunk
  bool first_used_ = false;
  std::vector<SystemPages<std::uint32_t>> pages_;  // had from the system
  std::size_t pages_used_ = 0;                     // those in chunks_
  std::vector<PartValues> parts_;                  // taken over
};
