// LowHalves: values kept as their low 16 bits, by their high 16.
#include "distinct_counting/low_halves.h"

#include <new>

namespace {

std::size_t chunks_for(std::uint64_t values, std::size_t chunk_values,
                       std::size_t buckets) {
  return static_cast<std::size_t>(values / chunk_values) + buckets;
}

}  // namespace

std::uint64_t LowHalves::bytes_for(std::uint64_t values) {
  return std::uint64_t{chunks_for(values, chunk_values, buckets)} *
         chunk_values * sizeof(std::uint16_t);
}

LowHalves::LowHalves(std::uint64_t values)
    : chunks_(chunks_for(values, chunk_values, buckets)),
      halves_(chunks_ * chunk_values),
      next_(std::make_unique_for_overwrite<std::uint32_t[]>(chunks_)),
      first_(std::make_unique_for_overwrite<std::uint32_t[]>(buckets)),
      last_(std::make_unique_for_overwrite<std::uint32_t[]>(buckets)),
      sizes_(std::make_unique<std::uint32_t[]>(buckets)) {
  if (!halves_) {
    throw std::bad_alloc();
  }
}

void LowHalves::append(std::span<const std::uint32_t> values) {
  // Where the value `ahead` places on goes is asked for before this one
  // is written: a bucket's last line was last written a block before, on
  // any core, and its next is not yet in any cache; a store that misses
  // holds up every store after it. A bucket whose chunk is full is left
  // alone, its next chunk not yet handed out.
  constexpr std::size_t ahead = 16;
  const std::uint32_t* const data = values.data();
  const std::size_t size_all = values.size();
  for (std::size_t i = 0; i < size_all; ++i) {
    if (i + ahead < size_all) {
      const std::size_t later = data[i + ahead] >> 16;
      const std::uint32_t later_size = sizes_[later];
      if (later_size % chunk_values != 0) {
        __builtin_prefetch(chunk(last_[later]) + later_size % chunk_values, 1);
      }
    }
    const std::uint32_t value = data[i];
    const std::size_t bucket = value >> 16;
    const std::uint32_t size = sizes_[bucket];
    const std::size_t within = size % chunk_values;
    if (within == 0) {
      // Chunks are handed out in turn, at most chunks_ of them for the
      // values room was made for (see chunks_for()).
      const std::uint32_t fresh =
          handed_out_.fetch_add(1, std::memory_order_relaxed);
      next_[fresh] = no_chunk;
      if (size == 0) {
        first_[bucket] = fresh;
      } else {
        next_[last_[bucket]] = fresh;
      }
      last_[bucket] = fresh;
    }
    chunk(last_[bucket])[within] = static_cast<std::uint16_t>(value);
    sizes_[bucket] = size + 1;
  }
}

std::uint64_t LowHalves::mark_bucket(std::size_t bucket,
                                     std::uint64_t* bitmap) const {
  std::uint64_t added = 0;
  std::uint32_t left = sizes_[bucket];
  for (std::uint32_t index = left == 0 ? no_chunk : first_[bucket];
       index != no_chunk; index = next_[index]) {
    const std::uint16_t* const halves = chunk(index);
    const std::size_t count = left < chunk_values ? left : chunk_values;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t& word = bitmap[halves[i] >> 6];
      const unsigned bit = halves[i] & 63U;
      added += ~word >> bit & 1;
      word |= std::uint64_t{1} << bit;
    }
    left -= static_cast<std::uint32_t>(count);
  }
  return added;
}
