#include "distinct_counter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>

#include "platform.h"
#include "stream_format.h"
#include "team.h"

namespace {

// One bit per possible value: 2^32 bits in 2^26 words, 512 MiB.
constexpr std::size_t bitmap_words = std::size_t{1} << 26;
constexpr std::size_t bitmap_bytes = bitmap_words * sizeof(std::uint64_t);

// How far ahead the bitmap word is prefetched: enough misses in flight to
// cover the memory's latency.
constexpr std::size_t prefetch_distance = 16;

// Sets the bits of `count` values, none of whose words another thread
// writes at the same time. Returns how many bits were not set before: the
// word is loaded for the OR anyway, so the count costs no pass over the
// bitmap at the end.
std::uint64_t set_bits(std::uint64_t* bitmap, const std::uint32_t* values,
                       std::size_t count) {
  std::uint64_t added = 0;
  auto set = [&](std::uint32_t value) {
    std::uint64_t& word = bitmap[value >> 6];
    const unsigned bit = value & 63;
    added += ~word >> bit & 1;
    word |= std::uint64_t{1} << bit;
  };
  std::size_t i = 0;
  for (; i + prefetch_distance < count; ++i) {
    __builtin_prefetch(bitmap + (values[i + prefetch_distance] >> 6), 1);
    set(values[i]);
  }
  for (; i < count; ++i) {
    set(values[i]);
  }
  return added;
}

}  // namespace

DistinctCounter::DistinctCounter(unsigned threads)
    : threads_(std::bit_floor(std::min(
          threads == 0 ? Team::default_size() : threads, max_threads))),
      shift_(32 - static_cast<unsigned>(std::countr_zero(threads_))),
      part_added_(threads_) {
  block_.resize(block_values);
  if (threads_ > 1) {
    grouped_.resize(block_values);
  }
}

DistinctCounter::~DistinctCounter() {
  team_.reset();
  platform::release_pages(bitmap_, bitmap_bytes);
}

void DistinctCounter::add(std::span<const std::uint32_t> values) {
  while (!values.empty()) {
    if (used_ == block_.size()) {
      mark_block();
    }
    const std::size_t take = std::min(values.size(), block_.size() - used_);
    std::copy_n(values.begin(), take, block_.data() + used_);
    used_ += take;
    values = values.subspan(take);
  }
}

void DistinctCounter::add_encoded(const unsigned char* bytes,
                                  std::size_t count) {
  while (count > 0) {
    if (used_ == block_.size()) {
      mark_block();
    }
    const std::size_t take = std::min(count, block_.size() - used_);
    std::uint32_t* out = block_.data() + used_;
    for (std::size_t i = 0; i < take; ++i) {
      out[i] = stream_format::load_u32le(bytes + i * stream_format::field_size);
    }
    used_ += take;
    bytes += take * stream_format::field_size;
    count -= take;
  }
}

void DistinctCounter::mark_block() {
  if (bitmap_ == nullptr) {
    bitmap_ =
        static_cast<std::uint64_t*>(platform::allocate_pages(bitmap_bytes));
    if (bitmap_ == nullptr) {
      throw std::bad_alloc();
    }
    if (threads_ > 1) {
      team_ = std::make_unique<Team>(threads_);
    }
  }
  if (team_) {
    team_->run([this](unsigned slice) { group_slice(slice); });
    team_->run([this](unsigned part) { mark_part(part); });
  } else {
    part_added_[0] += set_bits(bitmap_, block_.data(), used_);
  }
  used_ = 0;
}

void DistinctCounter::group_slice(unsigned slice) {
  // Slice `slice` of the block, copied into grouped_ at the same place with
  // its values grouped by part: one read and one write of each value, where
  // every thread filtering the whole block would read it once per thread.
  const std::size_t begin = used_ * slice / threads_;
  const std::size_t end = used_ * (slice + 1) / threads_;
  std::size_t* const starts = group_starts_[slice].data();
  std::fill_n(starts, threads_ + 1, std::size_t{0});
  for (std::size_t i = begin; i < end; ++i) {
    ++starts[(std::uint64_t{block_[i]} >> shift_) + 1];
  }
  starts[0] = begin;
  for (unsigned part = 0; part < threads_; ++part) {
    starts[part + 1] += starts[part];
  }
  std::array<std::size_t, max_threads> next{};
  std::copy_n(starts, threads_, next.begin());
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint32_t value = block_[i];
    grouped_[next[std::uint64_t{value} >> shift_]++] = value;
  }
}

void DistinctCounter::mark_part(unsigned part) {
  std::uint64_t added = 0;
  for (unsigned slice = 0; slice < threads_; ++slice) {
    const std::size_t* const starts = group_starts_[slice].data();
    added += set_bits(bitmap_, grouped_.data() + starts[part],
                      starts[part + 1] - starts[part]);
  }
  // Each part's total is written by its own thread only.
  part_added_[part] += added;
}

std::uint64_t DistinctCounter::count() {
  if (bitmap_ == nullptr) {
    const auto end = block_.begin() + static_cast<std::ptrdiff_t>(used_);
    std::sort(block_.begin(), end);
    return static_cast<std::uint64_t>(std::unique(block_.begin(), end) -
                                      block_.begin());
  }
  mark_block();
  std::uint64_t total = 0;
  for (const std::uint64_t added : part_added_) {
    total += added;
  }
  // Given back at once, before the caller writes its report.
  team_.reset();
  platform::release_pages(bitmap_, bitmap_bytes);
  bitmap_ = nullptr;
  return total;
}
