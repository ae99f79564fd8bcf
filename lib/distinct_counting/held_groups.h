// HeldGroups: held values grouped by their high bits for counting in cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "distinct_counting/value_regions.h"

// Values kept until they are counted, each span copied into scratch of its
// own (4 bytes a value) with its values grouped by region (see
// value_regions.h). A group, one region's values over every span, is then
// counted in a region's bitmap that stays in a core's cache: the memory is
// read and written in order instead of at random, faster than marking a
// 512 MiB bitmap (bench/u32stream.sh, cases encode_plain_counting against
// info).
class HeldGroups {
 public:
  static std::size_t group_count() { return value_regions::count(); }
  // The words of a group's bitmap.
  static std::size_t group_words() { return value_regions::words(); }
  using ScatterBuffer = value_regions::ScatterBuffer;

  // Allocates scratch for `count` values and returns its index for
  // group(). Throws std::bad_alloc when the scratch cannot be had.
  std::size_t allocate_room(std::size_t count);
  // Copies `values`, as many as room `index` was allocated for, into it,
  // grouped; allocates nothing.
  void group(std::size_t index, std::span<const std::uint32_t> values,
             ScatterBuffer& scatter);

  [[nodiscard]] std::size_t spans() const { return held_.size(); }
  [[nodiscard]] std::uint64_t values() const { return values_; }
  // The values of room `index`, in groups.
  [[nodiscard]] std::span<const std::uint32_t> grouped(
      std::size_t index) const {
    return {held_[index].grouped.get(), held_[index].size};
  }

  // The distinct values of group `group` over every span, marked in
  // `bitmap` (group_words() words, all zero), which is left all zero again.
  std::uint64_t count_group(std::size_t group, std::uint64_t* bitmap) const;

  // Gives back every scratch.
  void clear();

 private:
  // Scratch straight from the system, on huge pages where it has them: a
  // few faults, and as few pages to give back, instead of a thousand.
  struct GiveBack {
    std::size_t size;
    void operator()(std::uint32_t* pages) const;
  };
  struct Held {
    std::size_t size;
    std::unique_ptr<std::uint32_t[], GiveBack> grouped;
    // Where each group starts in `grouped`, and one past the last.
    std::unique_ptr<std::uint32_t[]> starts;
  };
  // The values of `held` in group `group`.
  static std::span<const std::uint32_t> in_group(const Held& held,
                                                 std::size_t group);
  std::vector<Held> held_;
  std::uint64_t values_ = 0;
};
