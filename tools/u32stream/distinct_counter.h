#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "team.h"

// Counts distinct unsigned 32-bit values exactly, in at most a 512 MiB
// bitmap (one bit per possible value) and one fixed block, whatever the
// number of values. Values are gathered into the block; a stream that fits
// in one block is sorted there and never needs the bitmap. Past that the
// block's values go into the bitmap on several threads: each groups a slice
// of the block by the values' high bits, then each marks the values of one
// group from every slice, so no two threads write the same word.
class DistinctCounter {
 public:
  // Values gathered before they go to the bitmap: 1 MiB, small enough to
  // stay in the shared cache while the threads group and mark it, large
  // enough that they meet rarely. A stream of no more never needs the bitmap.
  static constexpr std::size_t block_values = std::size_t{1} << 18;

  // `threads`, at most max_threads, is rounded down to a power of two for
  // the bitmap; 0 picks one from the machine's cores.
  static constexpr unsigned max_threads = 64;
  explicit DistinctCounter(unsigned threads = 0);
  ~DistinctCounter();
  DistinctCounter(const DistinctCounter&) = delete;
  DistinctCounter& operator=(const DistinctCounter&) = delete;

  // Throws std::bad_alloc when the bitmap cannot be had.
  void add(std::span<const std::uint32_t> values);
  // `count` values, 4 bytes each, least significant byte first.
  void add_encoded(const unsigned char* bytes, std::size_t count);

  // The number of distinct values added; call once, at the end. The
  // bitmap and the threads are given back.
  [[nodiscard]] std::uint64_t count();

  // Values all at hand, counted at once instead of through add() and
  // count(), at the memory's speed in order rather than its speed at
  // random: grouped by their high bits into scratch memory of 4 bytes a
  // value, then each group marked in a bitmap small enough to stay in the
  // cache. For at most held_maximum values, whose scratch is no larger
  // than the full bitmap. Throws std::bad_alloc when the scratch cannot be
  // had. `ready`, if given, is called once the memory is had: from then on
  // the count cannot fail, so a caller may write while it counts.
  static constexpr std::uint64_t held_maximum = std::uint64_t{1} << 27;
  [[nodiscard]] std::uint64_t count_held(
      std::span<const std::span<const std::uint32_t>> spans,
      const std::function<void()>& ready = {});

 private:
  void mark_block();
  void group_slice(unsigned slice);
  void mark_part(unsigned part);

  unsigned threads_;
  unsigned shift_;         // value >> shift_ is the part a value belongs to
  unsigned held_threads_;  // count_held's, not rounded
  std::vector<std::uint32_t> block_;
  std::size_t used_ = 0;
  // The block's values grouped by part, slice by slice, and where each
  // slice's group for each part starts (and, one past, ends).
  std::vector<std::uint32_t> grouped_;
  std::array<std::array<std::size_t, max_threads + 1>, max_threads>
      group_starts_{};
  std::uint64_t* bitmap_ = nullptr;
  // Bits each part has set in the bitmap, so far.
  std::vector<std::uint64_t> part_added_;
  std::unique_ptr<Team> team_;
};
