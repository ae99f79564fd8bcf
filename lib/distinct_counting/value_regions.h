// Value regions: values grouped by their high bits, and a region's bits set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Both ways of counting go through here: values are grouped by their top
// bits into regions, and a region's values are then marked in that
// region's part of a bitmap, which stays in a core's cache (a held group's
// bitmap) or within one huge page (the 512 MiB bitmap) while they are
// marked, instead of at random over all of it.
namespace value_regions {

// The low bits of a value, its place within its region: a region's bitmap
// takes half the core's own (level 2) cache, 2^20 to 2^24 bits (128 KiB to
// 2 MiB, a huge page): 22 under a 1 MiB cache, 1,024 regions of 512 KiB.
unsigned shift();
// The regions, and the words of a region's bitmap.
inline std::size_t count() { return std::size_t{1} << (32 - shift()); }
inline std::size_t words() { return (std::size_t{1} << shift()) / 64; }

// A thread's scatter buffer for group(): each region's values gathered a
// cache line at a time and written out whole, since a value written
// straight to one of a thousand places misses the cache almost every time.
class ScatterBuffer {
 public:
  // For `regions` regions.
  explicit ScatterBuffer(std::size_t regions = count())
      : lines_(regions), filled_(regions), next_(regions) {}

 private:
  friend void group(std::span<const std::uint32_t>, std::uint32_t*,
                    std::uint32_t*, ScatterBuffer&, unsigned);
  static constexpr std::size_t line_values = 16;
  struct alignas(64) Line {
    std::uint32_t values[line_values];
  };
  std::vector<Line> lines_;
  std::vector<std::uint8_t> filled_;
  std::vector<std::uint32_t> next_;  // where each region's next line goes
};

// Copies `values` into `out` grouped by region; region r's values are then
// out[starts[r]] up to out[starts[r + 1]] (`starts` has count() + 1
// entries). With `shift` other than shift(), regions of 2^shift values
// instead, `scatter` being made for as many.
void group(std::span<const std::uint32_t> values, std::uint32_t* out,
           std::uint32_t* starts, ScatterBuffer& scatter,
           unsigned shift = value_regions::shift());

// The same into an `out` that stays in the core's caches, each value
// stored straight to its place, which there takes half the time of
// gathering lines (2^18 values, one core of the AMD EPYC: 1.4 against 3.2
// ns a value); `next` has room for count() entries.
void group_in_cache(std::span<const std::uint32_t> values, std::uint32_t* out,
                    std::uint32_t* starts, std::uint32_t* next);

// Sets the bits of `values`, all of one region, in `bitmap`, that region's
// words() words, none of which another thread writes at the same time.
// Returns how many bits were not set before: the word is loaded for the OR
// anyway, so the count costs no pass over the bitmap at the end.
// With `words` other than words(), regions of that many words.
std::uint64_t mark(std::uint64_t* bitmap, std::span<const std::uint32_t> values,
                   std::size_t words = value_regions::words());

}  // namespace value_regions
