// Value regions: grouping by the high bits, and marking a region.
#include "distinct_counting/value_regions.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "toolkit/tool_platform.h"

namespace value_regions {

namespace {

// How far ahead the bitmap word is prefetched: enough misses in flight to
// cover the memory's latency when the region is not in cache.
constexpr std::size_t prefetch_distance = 16;

}  // namespace

unsigned shift() {
  static const unsigned bits = [] {
    const std::size_t half_cache =
        tool_platform::cache_bytes(2, std::size_t{1} << 20) / 2;
    const auto bytes = std::bit_floor(std::clamp<std::size_t>(
        half_cache, std::size_t{1} << 17, std::size_t{1} << 21));
    return static_cast<unsigned>(std::countr_zero(bytes)) + 3;
  }();
  return bits;
}

namespace {

// Where each of the `count` regions of 2^shift values starts once `values`
// are grouped, and one past the last, into `starts`.
void find_starts(std::span<const std::uint32_t> values, std::uint32_t* starts,
                 std::size_t count, unsigned shift) {
  std::fill_n(starts, count + 1, 0U);
  for (const std::uint32_t value : values) {
    ++starts[(value >> shift) + 1];
  }
  for (std::size_t region = 0; region < count; ++region) {
    starts[region + 1] += starts[region];
  }
}

}  // namespace

void group(std::span<const std::uint32_t> values, std::uint32_t* out,
           std::uint32_t* starts, ScatterBuffer& scatter, unsigned shift) {
  const std::size_t count = std::size_t{1} << (32 - shift);
  find_starts(values, starts, count, shift);
  std::uint32_t* const next = scatter.next_.data();
  std::copy_n(starts, count, next);
  ScatterBuffer::Line* const line_of = scatter.lines_.data();
  std::uint8_t* const filled = scatter.filled_.data();
  std::fill_n(filled, count, std::uint8_t{0});
  for (const std::uint32_t value : values) {
    const std::size_t region = value >> shift;
    ScatterBuffer::Line& line = line_of[region];
    line.values[filled[region]++] = value;
    if (filled[region] == ScatterBuffer::line_values) {
      std::memcpy(out + next[region], line.values, sizeof line.values);
      next[region] += ScatterBuffer::line_values;
      filled[region] = 0;
      // The region's place two lines on, asked for now: a line written
      // where nothing is cached holds up every store after it.
      __builtin_prefetch(out + next[region] + 2 * ScatterBuffer::line_values,
                         1);
    }
  }
  for (std::size_t region = 0; region < count; ++region) {
    std::memcpy(out + next[region], line_of[region].values,
                filled[region] * sizeof(std::uint32_t));
  }
}

void group_in_cache(std::span<const std::uint32_t> values, std::uint32_t* out,
                    std::uint32_t* starts, std::uint32_t* next) {
  const unsigned bits = shift();
  find_starts(values, starts, count(), bits);
  std::copy_n(starts, count(), next);
  for (const std::uint32_t value : values) {
    out[next[value >> bits]++] = value;
  }
}

std::uint64_t mark(std::uint64_t* bitmap, std::span<const std::uint32_t> values,
                   std::size_t words) {
  std::uint64_t added = 0;
  auto set = [&](std::uint32_t value) {
    std::uint64_t& word = bitmap[(value >> 6) & (words - 1)];
    const unsigned bit = value & 63;
    added += ~word >> bit & 1;
    word |= std::uint64_t{1} << bit;
  };
  const std::uint32_t* const data = values.data();
  const std::size_t size = values.size();
  // A region's values may be few: the first are all prefetched before
  // any is set, so that even a short run has its misses in flight.
  const std::size_t ahead = std::min(size, prefetch_distance);
  for (std::size_t i = 0; i < ahead; ++i) {
    __builtin_prefetch(bitmap + ((data[i] >> 6) & (words - 1)), 1);
  }
  std::size_t i = 0;
  for (; i + prefetch_distance < size; ++i) {
    __builtin_prefetch(
        bitmap + ((data[i + prefetch_distance] >> 6) & (words - 1)), 1);
    set(data[i]);
  }
  for (; i < size; ++i) {
    set(data[i]);
  }
  return added;
}

}  // namespace value_regions
