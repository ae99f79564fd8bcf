// HeldGroups: held values grouped by their high bits for counting in cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Values kept until they are counted, each span copied into scratch of its
// own (4 bytes a value) with its values grouped by their top 10 bits. A group's
// values then fit a bitmap of 512 KiB, which stays in a core's cache while they
// are marked: the memory is read and written in order instead of at random,
// faster than marking a 512 MiB bitmap (bench/u32stream.sh, cases
// encode_plain_counting against info).
class HeldGroups {
 public:
  static constexpr unsigned group_shift = 22;
  static constexpr std::size_t group_count = std::size_t{1}
                                             << (32 - group_shift);
  // The words of a group's bitmap.
  static constexpr std::size_t group_words =
      (std::size_t{1} << group_shift) / 64;

  // A thread's scatter buffer for group(): each group's values gathered a
  // cache line at a time and written out whole, since a value written
  // straight to one of a thousand places misses the cache almost every time.
  class ScatterBuffer {
   public:
    ScatterBuffer()
        : lines_(group_count), filled_(group_count), next_(group_count) {}

   private:
    friend class HeldGroups;
    static constexpr std::size_t line_values = 16;
    struct alignas(64) Line {
      std::uint32_t values[line_values];
    };
    std::vector<Line> lines_;
    std::vector<std::uint8_t> filled_;
    std::vector<std::uint32_t> next_;  // where each group's next line goes
  };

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
  // `bitmap` (group_words words, all zero), which is left all zero again.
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
