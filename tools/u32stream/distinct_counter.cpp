#include "distinct_counter.h"

#include <algorithm>
#include <bit>

namespace {
// One bit for each of the 2^32 values; a 32-bit size_t cannot hold 2^32.
constexpr std::size_t bitmap_words = std::size_t{1} << (32 - 6);
}  // namespace

void DistinctCounter::add(std::uint32_t value) {
  if (bitmap_) {
    bitmap_[value >> 6] |= std::uint64_t{1} << (value & 63);
    return;
  }
  list_.push_back(value);
  if (list_.size() >= list_limit) {
    move_to_bitmap();
  }
}

void DistinctCounter::move_to_bitmap() {
  bitmap_ = std::make_unique<std::uint64_t[]>(bitmap_words);
  for (const std::uint32_t value : list_) {
    bitmap_[value >> 6] |= std::uint64_t{1} << (value & 63);
  }
  list_ = {};
}

std::uint64_t DistinctCounter::count() {
  if (bitmap_) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < bitmap_words; ++i) {
      total += static_cast<std::uint64_t>(std::popcount(bitmap_[i]));
    }
    return total;
  }
  std::sort(list_.begin(), list_.end());
  list_.erase(std::unique(list_.begin(), list_.end()), list_.end());
  return list_.size();
}
