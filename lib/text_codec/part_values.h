// PartValues: the values a parser thread read from its part of a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "toolkit/system_pages.h"

// A thread's values in a room made for them before its scan (the threads
// never allocate), which the store can then take over where they lie
// (ValueStore::adopt), the room past them given back, instead of copying
// them. A room of a huge page (2 MiB) or more comes straight from the
// system, on huge pages where it has them: a fault for each 2 MiB
// written; a smaller one, which a huge page would leave mostly unused,
// from the heap.
class PartValues {
 public:
  PartValues() = default;
  PartValues(PartValues&& other) noexcept
      : pages_(std::move(other.pages_)),
        heap_(std::move(other.heap_)),
        size_(std::exchange(other.size_, 0)),
        room_(std::exchange(other.room_, 0)) {}
  PartValues& operator=(PartValues&& other) noexcept {
    pages_ = std::move(other.pages_);
    heap_ = std::move(other.heap_);
    size_ = std::exchange(other.size_, 0);
    room_ = std::exchange(other.room_, 0);
    return *this;
  }
  PartValues(const PartValues&) = delete;
  PartValues& operator=(const PartValues&) = delete;
  ~PartValues() = default;

  // No values, and room for `count`: the room had before is kept if it is
  // large enough. Throws std::bad_alloc when the room cannot be had.
  void make_room(std::size_t count) {
    size_ = 0;
    if (count <= room_) {
      return;
    }
    *this = PartValues();
    if (count >= huge_page / sizeof(std::uint32_t)) {
      pages_ = SystemPages<std::uint32_t>(count);
      if (!pages_) {
        throw std::bad_alloc();
      }
    } else {
      heap_ = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    }
    room_ = count;
  }

  // Appends `values`, which the room has space for.
  void append(std::span<const std::uint32_t> values) {
    if (!values.empty()) {
      std::memcpy(data() + size_, values.data(), values.size_bytes());
      size_ += values.size();
    }
  }

  // Gives back a room from the system past the values but `spare` more
  // (a heap room is left as it is).
  void trim(std::size_t spare) {
    const std::size_t keep = size_ + spare;
    if (pages_ && keep > 0 && keep < room_) {
      pages_.trim(keep);
      room_ = keep;
    }
  }

  [[nodiscard]] std::uint32_t* data() const {
    return pages_ ? pages_.get() : heap_.get();
  }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t room() const { return room_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::span<const std::uint32_t> values() const {
    return {data(), size_};
  }

 private:
  static constexpr std::size_t huge_page = std::size_t{2} << 20;

  SystemPages<std::uint32_t> pages_;
  std::unique_ptr<std::uint32_t[]> heap_;  // one of the two
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};
